#include "app/model/demo_library.h"

#include "app/model/fixture_image.h"

#include <QUuid>

#include <map>
#include <stdexcept>

namespace quillory::DemoLibrary {

const std::vector<Template>& templates() {
    static const std::vector<Template> all = {
        {QStringLiteral("Notes"), QStringLiteral("com.apple.Notes"), QStringLiteral("A calmer workspace"),
         {QStringLiteral("Product notes"), QStringLiteral("A little less searching. A little more remembering."),
          QStringLiteral("Capture the useful moments, then make them easy to find."),
          QStringLiteral("Keep everything on the device."), QStringLiteral("Next: test the first complete capture loop.")}},
        {QStringLiteral("Safari"), QString::fromLatin1(browserBundleID), QStringLiteral("Research / visual memory"),
         {QStringLiteral("Research notebook"), QStringLiteral("Small details are easier to find with context."),
          QStringLiteral("Screenshots preserve the layout around the words."),
          QStringLiteral("A timeline restores the order of the day."), QStringLiteral("Search phrase: photographic memory")}},
        {QStringLiteral("Xcode"), QStringLiteral("com.apple.dt.Xcode"), QStringLiteral("CaptureStore"),
         {QStringLiteral("Project Aurora"), QStringLiteral("func findMoments(matching phrase: String) async throws {"),
          QStringLiteral("    let results = try await history.search(phrase)"), QStringLiteral("    timeline.show(results)"),
          QStringLiteral("}"), QStringLiteral("Build succeeded. Ready for another small step.")}},
        {QStringLiteral("Notes"), QStringLiteral("com.apple.Notes"), QStringLiteral("Friday / work in progress"),
         {QStringLiteral("A good place to pick up again."), QStringLiteral("Project Aurora \u2014 Friday review"),
          QStringLiteral("The first version should do one thing well:"),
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

QImage picture(const Template& window) {
    const QString address = window.bundleID == QLatin1String(browserBundleID) ? QString::fromLatin1(researchLink) : QString();
    return FixtureImage::draw(window.app, window.title, window.lines, address);
}

void seed(HistoryStore& store, ImageProcessor& processor, double now, const Calendar& calendar) {
    const CivilDate today = calendar.date(now);
    // A template draws the same pixels every time, so its JPEG and recognised text are made
    // once and saved again for its later screenshots.
    std::map<std::size_t, ProcessedImage> processed;
    for (const Fixture& fixture : fixtures()) {
        const Template& window = templates()[fixture.templateIndex];
        auto done = processed.find(fixture.templateIndex);
        if (done == processed.end()) {
            const QImage drawn = picture(window);
            if (drawn.isNull()) throw std::runtime_error("There is not enough memory to draw a sample screenshot.");
            done = processed.emplace(fixture.templateIndex,
                                     processor.process(FixtureImage::screenImage(drawn), jpegQuality).get()).first;
        }
        Memory memory;
        memory.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        memory.timestamp = calendar.startOf(Calendar::addDays(today, fixture.dayOffset)) + fixture.secondsIntoDay;
        memory.appName = window.app.toStdString();
        memory.bundleID = window.bundleID.toStdString();
        memory.text = done->second.text;
        memory.filename = memory.id + ".jpg";
        memory.bytes = static_cast<std::int64_t>(done->second.jpeg.size());
        memory.title = window.title.toStdString();
        if (window.bundleID == QLatin1String(browserBundleID)) memory.link = researchLink;
        store.save(memory, done->second.jpeg);
    }
}

}  // namespace quillory::DemoLibrary
