#include "app/model/demo_library.h"

#include "app/model/fixture_image.h"
#include "app/model/sample_apps.h"

#include <QUuid>

#include <map>
#include <optional>
#include <stdexcept>

namespace quillory::DemoLibrary {

namespace {

bool isBrowser(const Template& window) { return window.bundleID == SampleApps::text(SampleApps::browser.bundleID); }

// The top bar's clock at `time`, on the 24-hour clock the desktop shows by default.
QString clockText(double time, const Calendar& calendar) {
    const WallTime wall = calendar.wallTime(time);
    return QStringLiteral("%1:%2").arg(wall.hour, 2, 10, QLatin1Char('0')).arg(wall.minute, 2, 10, QLatin1Char('0'));
}

}  // namespace

const std::vector<Template>& templates() {
    using SampleApps::browser;
    using SampleApps::codeEditor;
    using SampleApps::notes;
    using SampleApps::text;
    static const std::vector<Template> all = {
        {text(notes.name), text(notes.bundleID), QStringLiteral("A calmer workspace"),
         {QStringLiteral("Product notes"), QStringLiteral("A little less searching. A little more remembering."),
          QStringLiteral("Capture the useful moments, then make them easy to find."),
          QStringLiteral("We keep encryption on for every library."),
          QStringLiteral("Next: test the first complete capture loop.")}},
        {text(browser.name), text(browser.bundleID), QStringLiteral("Research / visual memory"),
         {QStringLiteral("Research notebook"), QStringLiteral("Small details are easier to find with context."),
          QStringLiteral("Screenshots preserve the layout around the words."),
          QStringLiteral("A timeline restores the order of the day."), QStringLiteral("Search phrase: photographic memory")}},
        {text(codeEditor.name), text(codeEditor.bundleID), QStringLiteral("CaptureStore"),
         {QStringLiteral("Project Aurora"), QStringLiteral("func findMoments(matching phrase: String) async throws {"),
          QStringLiteral("    let results = try await history.search(phrase)"), QStringLiteral("    timeline.show(results)"),
          QStringLiteral("}"), QStringLiteral("Reviewing pull request #482: encrypt the vault")}},
        {text(notes.name), text(notes.bundleID), QStringLiteral("Friday / work in progress"),
         {QStringLiteral("A good place to pick up again."), QStringLiteral("Project Aurora \u2014 Friday review"),
          QStringLiteral("Invoice number for the design work: INV-2026-0042"),
          QStringLiteral("Find something you remember seeing, without remembering where."), QStringLiteral("Next steps"),
          QStringLiteral("Review the timeline interaction."), QStringLiteral("Make the privacy controls easy to find.")}},
    };
    return all;
}

const std::vector<Fixture>& fixtures() {
    static const std::vector<Fixture> all = [] {
        struct Day {
            int offset;
            int screenshots;
        };
        constexpr Day days[] = {{0, 9}, {-1, 4}, {-2, 2}, {-4, 1}};
        std::vector<Fixture> placed;
        for (const Day& day : days) {
            for (int j = 0; j < day.screenshots; ++j) {
                placed.push_back({day.offset, 32'400.0 + j * 2'260.0, placed.size() % templates().size()});
            }
        }
        return placed;
    }();
    return all;
}

QImage picture(const Template& window, const QString& clock) {
    const QString address = isBrowser(window) ? QString::fromLatin1(researchLink) : QString();
    return FixtureImage::draw(window.app, window.title, window.lines, address, clock);
}

void seed(HistoryStore& store, ImageProcessor& processor, double now, const Calendar& calendar) {
    const CivilDate today = calendar.date(now);
    // The pictures of one window differ only in the top bar's clock, which recognition does
    // not read: its text is read from the first of them and handed in for the others.
    std::map<std::size_t, std::string> read;
    for (const Fixture& fixture : fixtures()) {
        const Template& window = templates()[fixture.templateIndex];
        const double timestamp = calendar.startOf(Calendar::addDays(today, fixture.dayOffset)) + fixture.secondsIntoDay;
        const QImage drawn = picture(window, clockText(timestamp, calendar));
        if (drawn.isNull()) throw std::runtime_error("There is not enough memory to draw a sample screenshot.");
        const auto known = read.find(fixture.templateIndex);
        const std::optional<std::string> text =
            known == read.end() ? std::nullopt : std::optional<std::string>(known->second);
        const ProcessedImage done = processor.process(FixtureImage::screenImage(drawn), jpegQuality, text).get();
        read.emplace(fixture.templateIndex, done.text);
        Memory memory;
        memory.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        memory.timestamp = timestamp;
        memory.appName = window.app.toStdString();
        memory.bundleID = window.bundleID.toStdString();
        memory.text = done.text;
        memory.filename = memory.id + ".jpg";
        memory.bytes = static_cast<std::int64_t>(done.jpeg.size());
        memory.title = window.title.toStdString();
        if (isBrowser(window)) memory.link = researchLink;
        store.save(memory, done.jpeg);
    }
}

}  // namespace quillory::DemoLibrary
