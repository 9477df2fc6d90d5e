/*
 * Checks the snapshot support of demo runs. Snapshot::note appends lines to a .log beside the
 * --snapshot PNG. Snapshot::write draws the shown window, or an open modal sheet when enlarged is
 * asked, into a PNG and returns an error text on failure. snapshotWhenAsked runs a timed hold,
 * prepare, draw and quit. SnapshotSequenceTest starts the model with --demo and --snapshot plus
 * each test's options, attaches the sequence to its own window with counters for the prepare and
 * quit callbacks, and moves the fixture's clock with advance() to check each step's timing.
 */
#include "app/model/app_model.h"
#include "app/model/snapshot.h"
#include "app/views/common/snapshot_when_asked.h"
#include "support/app/model_fixture.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

#include <memory>

using namespace quillory;
using quillory::testing::ModelFixture;

namespace {

QString pathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// A file that cannot be opened reads as (none), so a missing log compares equal to the table's
// marker.
QString contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("(none)");
    return QString::fromUtf8(file.readAll());
}

// A window with something on it, shown offscreen.
std::unique_ptr<QMainWindow> shownWindow(QSize size = {360, 220}) {
    // The label gives the window visible content, and showing it gives Snapshot::write a window to
    // find.
    auto window = std::make_unique<QMainWindow>();
    auto* label = new QLabel(QStringLiteral("Quillory"));
    label->setAlignment(Qt::AlignCenter);
    window->setCentralWidget(label);
    window->resize(size);
    window->show();
    return window;
}

}  // namespace

// Only arguments with --demo and a value after --snapshot make note write. The log path is the PNG
// path plus .log. Both calls append, one line each, with non-ASCII text kept as UTF-8. --snapshot
// as the last argument has no value and writes nothing.
TEST(SnapshotNote, AppendsBesideTheSnapshotOfADemoRunOnly) {
    ModelFixture fixture;
    const QString png = pathText(fixture.folder.path() / "shot.png");
    const QString log = png + ".log";
    struct Case {
        const char* what;
        QStringList arguments;
        QString logged;
    };
    const Case cases[] = {
        {"a demo snapshot", {"quillory", "--demo", "--snapshot", png}, "first\nsecond ü\n"},
        {"a snapshot path outside demo mode", {"quillory", "--snapshot", png}, "(none)"},
        {"no snapshot", {"quillory", "--demo"}, "(none)"},
        {"the option last", {"quillory", "--demo", "--snapshot"}, "(none)"},
    };
    for (const auto& c : cases) {
        // Each row starts without a log, so a row that writes nothing reads (none).
        QFile::remove(log);
        Snapshot::note("first", c.arguments);
        Snapshot::note(QString::fromUtf8("second ü"), c.arguments);
        EXPECT_EQ(contents(log), c.logged) << c.what;
    }
    // A log that cannot be written is no failure.
    Snapshot::note("lost", {"quillory", "--demo", "--snapshot", pathText(fixture.folder.path() / "missing/shot.png")});
}

TEST(SnapshotWrite, DrawsTheWindowAsPng) {
    ModelFixture fixture;
    const auto window = shownWindow();
    const QString png = pathText(fixture.folder.path() / "window.png");
    QFile(png).open(QIODevice::WriteOnly);  // replaced
    ASSERT_EQ(Snapshot::write(png, {}), std::nullopt);
    const QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    // Dividing by the device pixel ratio compares logical sizes, so a high-density screen still
    // matches the window's size.
    EXPECT_EQ(picture.size() / picture.devicePixelRatio(), window->size());

    const auto failure = Snapshot::write(pathText(fixture.folder.path() / "missing/window.png"), {});
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->isEmpty());

    window->hide();
    // With its only window hidden, write returns this text instead of drawing.
    EXPECT_EQ(Snapshot::write(png, {}), "no window to draw");
}

// With enlarged, write draws the open modal sheet instead of its window: 400 by 300 without a
// sheet, 200 by 120 with the dialog open, and an extra option beside enlarged changes nothing.
TEST(SnapshotWrite, EnlargedDrawsTheSheetWhenOneIsOpen) {
    ModelFixture fixture;
    const auto window = shownWindow({400, 300});
    const QString png = pathText(fixture.folder.path() / "sheet.png");

    ASSERT_EQ(Snapshot::write(png, {"enlarged"}), std::nullopt);
    EXPECT_EQ(QImage(png).size(), QSize(400, 300)) << "no sheet: the window";

    QDialog sheet(window.get());
    sheet.setWindowModality(Qt::WindowModal);
    sheet.resize(200, 120);
    sheet.show();
    ASSERT_EQ(Snapshot::write(png, {"text", "enlarged"}), std::nullopt);
    EXPECT_EQ(QImage(png).size(), QSize(200, 120));
}

class SnapshotSequenceTest : public ::testing::Test {
protected:
    // Each test adds only its own options after the snapshot arguments; enabled false checks that
    // nothing is scheduled.
    void start(const QStringList& options, bool enabled = true) {
        model_ = &fixture_.start(QStringList{"--demo", "--snapshot", png_} + options);
        snapshotWhenAsked(window_.get(), *model_, enabled, [this] { ++prepared_; }, [this] { ++quits_; });
    }

    ModelFixture fixture_;
    // Declared after fixture_ because members are built in declaration order and this path uses
    // the fixture's folder.
    QString png_ = pathText(fixture_.folder.path() / "out.png");
    std::unique_ptr<QMainWindow> window_ = std::make_unique<QMainWindow>();
    AppModel* model_ = nullptr;
    int prepared_ = 0;
    int quits_ = 0;
};

// With --snapshot-hold 1 the clock starts at the first show. Prepare comes at 1 second, then
// drawing and quit 2.5 seconds later at 3.5 seconds. A second show does not start the sequence
// again.
TEST_F(SnapshotSequenceTest, HoldsPreparesWaitsDrawsAndQuits) {
    window_->resize(300, 200);
    start({"--snapshot-hold", "1"});
    fixture_.advance(5);
    EXPECT_EQ(prepared_, 0) << "starts when the window is first shown";

    window_->show();
    fixture_.advance(0.99);
    EXPECT_EQ(prepared_, 0);
    fixture_.advance(0.01);
    EXPECT_EQ(prepared_, 1);
    fixture_.advance(2.49);
    EXPECT_FALSE(QFile::exists(png_));
    EXPECT_EQ(quits_, 0);
    fixture_.advance(0.01);
    EXPECT_EQ(quits_, 1);
    EXPECT_EQ(QImage(png_).size(), QSize(300, 200));

    window_->hide();
    window_->show();
    fixture_.advance(10);
    EXPECT_EQ(prepared_, 1) << "once";
}

// --snapshot-appearance dark overrides the light desktop from the first step and holds through
// desktop flips until the quit 2.5 seconds later.
TEST_F(SnapshotSequenceTest, TheSnapshotAppearanceHoldsForTheWholeRun) {
    fixture_.colorScheme->current = ColorScheme::light;
    start({"--snapshot-appearance", "dark", "--snapshot-hold", "0"});
    window_->show();
    fixture_.advance(0);
    EXPECT_EQ(model_->colorScheme(), ColorScheme::dark);
    fixture_.colorScheme->set(ColorScheme::dark);
    fixture_.colorScheme->set(ColorScheme::light);
    fixture_.advance(2.5);
    EXPECT_EQ(model_->colorScheme(), ColorScheme::dark);
    EXPECT_EQ(quits_, 1);
}

// A missing folder makes the drawing fail. Advancing 1.5 plus 2.5 seconds, with no hold given,
// reaches the end of the sequence. There the error must go to stderr starting with snapshot: and
// the quit must still come.
TEST_F(SnapshotSequenceTest, AFailedDrawingIsReportedAndTheApplicationStillQuits) {
    png_ = pathText(fixture_.folder.path() / "missing/out.png");
    start({});
    window_->show();
    ::testing::internal::CaptureStderr();
    fixture_.advance(1.5 + 2.5);
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(error.starts_with("snapshot: ")) << error;
    EXPECT_EQ(quits_, 1);
}

// Destroying the window during a 30-second hold skips prepare, but the run still ends. It draws
// whichever window is shown, here the other one, and quits.
TEST_F(SnapshotSequenceTest, AWindowThatGoesAwayIsNotPreparedButTheRunEnds) {
    start({"--snapshot-hold", "30"});
    window_->show();
    fixture_.advance(1);
    const auto other = shownWindow();
    window_.reset();
    fixture_.advance(0);
    EXPECT_EQ(prepared_, 0);
    EXPECT_EQ(quits_, 1);
    EXPECT_EQ(QImage(png_).size(), other->size());
}

// Nothing is asked in two ways: enabled false, and a run without --snapshot. In neither case is
// anything prepared, quit or written within a minute.
TEST_F(SnapshotSequenceTest, NothingHappensWhenNotAsked) {
    start({}, false);
    window_->show();
    fixture_.advance(60);
    EXPECT_EQ(prepared_ + quits_, 0);

    auto plain = std::make_unique<QMainWindow>();
    plain->show();
    fixture_.start({"--demo"});
    snapshotWhenAsked(plain.get(), fixture_.model(), true, [this] { ++prepared_; }, [this] { ++quits_; });
    fixture_.advance(60);
    EXPECT_EQ(prepared_ + quits_, 0);
    EXPECT_FALSE(QFile::exists(png_));
}
