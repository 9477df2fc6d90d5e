/*
 * Checks how QuitGuard answers a quit: whether it ends the application at once or asks, and
 * whether it keeps or removes the stored pause and relaunch keys. The cases cover expected quits,
 * system quits, recording, demo mode and ordinary quits. Guarded ties a started ModelFixture to a
 * guard whose question and termination callbacks count their calls, so each test reads the guard's
 * choices off those counters and the fake settings. Further tests follow an expected quit's
 * minute, nested requests while the question is shown, the Quit event once the guard is installed,
 * and the real QuitAlert answered while it runs modally.
 */
#include "app/model/quit_expectation.h"
#include "app/shell/quit_alert.h"
#include "app/shell/quit_guard.h"
#include "support/app/model_fixture.h"
#include "support/view_harness.h"
#include "shell_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace quillory {
namespace {

using testing::ModelFixture;
using Reply = QuitGuard::Reply;

// The two settings keys a reply either leaves in place or removes, which is how the tests see
// which path the guard took.
const QString pausedUntilKey = QStringLiteral("pausedUntil");
const QString relaunchKey = QStringLiteral("recordsAfterRelaunch");

// The model and a guard whose question a test answers, counting the times it is asked.
struct Guarded {
    // QuitExpectation is reached through static calls, so its state outlives any one Guarded;
    // clearing it here keeps an earlier test's expectation from turning this test's quit into an
    // expected one.
    explicit Guarded(const QStringList& arguments = {}) : model(fixture.start(arguments)) {
        QuitExpectation::expectUntil(std::nullopt);
    }
    // Cleared again so a test that set an expectation does not carry it into the next.
    ~Guarded() { QuitExpectation::expectUntil(std::nullopt); }

    // The pause ends an hour after now and the relaunch mark is now; only their presence is
    // checked afterwards.
    void storeBothKeys() {
        fixture.settings->values[pausedUntilKey] = fixture.clock->now() + 3600;
        fixture.settings->values[relaunchKey] = fixture.clock->now();
    }
    bool keptBothKeys() const {
        return fixture.settings->values.contains(pausedUntilKey) && fixture.settings->values.contains(relaunchKey);
    }
    // When just one key is gone, neither this nor keptBothKeys holds, so removing one key fails
    // both checks.
    bool removedBothKeys() const {
        return !fixture.settings->values.contains(pausedUntilKey) && !fixture.settings->values.contains(relaunchKey);
    }

    // Declared before model and guard: members are built in declaration order, and model binds to
    // what fixture.start returns in the constructor.
    ModelFixture fixture;
    AppModel& model;
    int asked = 0;
    bool answer = false;
    int terminations = 0;
    // Built last so model is bound and the counters exist; the question increments asked and,
    // through the comma operator, returns answer as it is at the call, so a test sets answer
    // before calling reply.
    QuitGuard guard{model, [this] { return ++asked, answer; }, [this] { ++terminations; }};
};

TEST(QuitGuard, DecidesInItsOrder) {
    enum class Keys { kept, removed, untouched };
    struct Case {
        const char* what;
        bool demo;
        std::optional<double> expectedFor;  // seconds from now the quit stays expected
        bool systemQuit;
        bool recording;
        bool answer;
        Reply reply;
        bool asks;
        Keys keys;
    };
    // Read across: an expected quit within its time and both system quits end at once and keep the
    // keys; recording asks; demo mode writes no settings; the rest end and remove the keys.
    const Case cases[] = {
        {"expected, while recording", false, 30, false, true, false, Reply::terminateNow, false, Keys::kept},
        {"expected, its time just over", false, 0, false, false, false, Reply::terminateNow, false, Keys::removed},
        {"a system quit while recording", false, std::nullopt, true, true, false, Reply::terminateNow, false, Keys::kept},
        {"a system quit while not recording", false, std::nullopt, true, false, false, Reply::terminateNow, false, Keys::kept},
        {"recording, kept on", false, std::nullopt, false, true, false, Reply::cancel, true, Keys::kept},
        {"recording, quit", false, std::nullopt, false, true, true, Reply::terminateNow, true, Keys::removed},
        {"demo mode", true, std::nullopt, false, false, false, Reply::terminateNow, false, Keys::untouched},
        {"an ordinary quit", false, std::nullopt, false, false, false, Reply::terminateNow, false, Keys::removed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Guarded test(c.demo ? QStringList{"--demo"} : QStringList{});
        if (c.recording) {
            test.model.toggleRecording();
            test.fixture.settle();
            ASSERT_TRUE(test.model.isRecording());
        }
        // Stored after starting, which ends any timed pause and its key.
        test.storeBothKeys();
        // Counted after the keys are stored, so the untouched case sees only writes made by reply.
        const int changesBefore = test.fixture.settings->changes;
        // An expectedFor of 0 ends the expectation exactly at now, and the "its time just over"
        // case shows that counts as over: the reply is an ordinary quit's, removing the keys.
        if (c.expectedFor) QuitExpectation::expectUntil(test.fixture.clock->now() + *c.expectedFor);
        test.answer = c.answer;

        EXPECT_EQ(test.guard.reply(c.systemQuit), c.reply);
        EXPECT_EQ(test.asked, c.asks ? 1 : 0);
        switch (c.keys) {
        case Keys::kept:
            EXPECT_TRUE(test.keptBothKeys());
            break;
        case Keys::removed:
            EXPECT_TRUE(test.removedBothKeys());
            break;
        case Keys::untouched:
            EXPECT_EQ(test.fixture.settings->changes, changesBefore);
            break;
        }
        EXPECT_EQ(test.model.isRecording(), c.recording) << "the guard never stops recording itself";
    }
}

// The expected quit comes within moments or not at all: once its minute is over, a quit is
// an ordinary one again, also when the wall clock was set back meanwhile.
TEST(QuitGuard, AnExpectedQuitThatDidNotComeIsForgottenAfterItsMinute) {
    // With 3600 the wall clock goes back an hour after the relaunch mark is made, yet the
    // expectation still ends after about 60 seconds of advanced time.
    for (const double clockSetBack : {0.0, 3600.0}) {
        SCOPED_TRACE(clockSetBack);
        Guarded test;
        test.model.toggleRecording();
        test.fixture.settle();
        test.model.prepareForRelaunch();
        ASSERT_TRUE(test.fixture.settings->values.contains(relaunchKey));
        test.fixture.clock->setNow(test.fixture.clock->now() - clockSetBack);

        // 59.9 plus 0.2 seconds straddles the minute: still expected at 59.9, forgotten at 60.1.
        test.fixture.advance(59.9);
        EXPECT_TRUE(QuitExpectation::until().has_value());
        test.fixture.advance(0.2);
        EXPECT_EQ(QuitExpectation::until(), std::nullopt);

        test.answer = true;
        EXPECT_EQ(test.guard.reply(false), Reply::terminateNow);
        EXPECT_EQ(test.asked, 1) << "asked, since recording";
        EXPECT_FALSE(test.fixture.settings->values.contains(relaunchKey)) << "the mark of the relaunch that never came";
    }
}

// Each expectQuit lasts 60 seconds: the first from 0 to 60, the second from 30 to 90; at 75 the
// first one's end has passed and 15 seconds of the second remain.
TEST(QuitGuard, ALaterExpectationIsNotCutShortByAnEarlierOnesEnd) {
    Guarded test;
    test.guard.expectQuit();
    test.fixture.advance(30);
    test.guard.expectQuit();
    test.fixture.advance(45);
    EXPECT_EQ(QuitExpectation::until(), test.fixture.clock->now() + 15);
}

TEST(QuitGuard, RequestsEndTheApplicationOnlyWhenTheReplySaysSo) {
    Guarded test;
    test.model.toggleRecording();
    test.fixture.settle();
    // Recording with answer false: the question is asked and the application keeps running.
    test.guard.requestQuit();
    EXPECT_EQ(test.terminations, 0);
    test.answer = true;
    test.guard.requestQuit();
    EXPECT_EQ(test.terminations, 1);
    // Once terminated, neither an ordinary nor a system request ends it a second time.
    test.guard.requestQuit();
    test.guard.requestSystemQuit();
    EXPECT_EQ(test.terminations, 1) << "ended once";
}

TEST(QuitGuard, ASystemQuitWhileTheQuestionIsShownEndsWithoutRemovingTheKeys) {
    ModelFixture fixture;
    AppModel& model = fixture.start();
    int terminations = 0;
    // Set after construction, since the question lambda needs the very guard it is passed to.
    QuitGuard* guarded = nullptr;
    int askedAgain = 0;
    QuitGuard guard(
        model,
        [&] {
            guarded->requestQuit();  // a second ordinary quit while asking does nothing
            // Reached once, so the nested requestQuit did not ask again; the nested system quit
            // terminates, and the false answer after it adds no second termination.
            ++askedAgain;
            guarded->requestSystemQuit();
            return false;
        },
        [&] { ++terminations; });
    guarded = &guard;
    model.toggleRecording();
    fixture.settle();
    fixture.settings->values[relaunchKey] = fixture.clock->now();

    guard.requestQuit();
    EXPECT_EQ(askedAgain, 1);
    EXPECT_EQ(terminations, 1);
    // The system quit ended the application, so the relaunch mark stays, as in the table's system
    // quit cases.
    EXPECT_TRUE(fixture.settings->values.contains(relaunchKey));
}

TEST(QuitGuard, TheApplicationsQuitPassesThroughIt) {
    Guarded test;
    // The guard now sees the application's Quit event; with recording on it asks, and answer's
    // default false keeps the application.
    test.guard.install(QCoreApplication::instance());
    test.model.toggleRecording();
    test.fixture.settle();
    // What QCoreApplication::quit() sends once the event loop runs.
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
    QCoreApplication::processEvents();
    EXPECT_EQ(test.asked, 1);
    EXPECT_EQ(test.terminations, 0) << "kept recording";
}

class QuitAlertTest : public testing::ViewTest {};

TEST_F(QuitAlertTest, AsksWithItsTwoButtons) {
    for (const bool inTray : {true, false}) {
        // Built with and without a tray; only the tray variant mentions the tray in its
        // informative text.
        const std::unique_ptr<QMessageBox> alert = QuitAlert::make(nullptr, inTray);
        EXPECT_FALSE(alert->iconPixmap().isNull()) << "a warning sign";
        EXPECT_EQ(alert->text(), "Quillory is recording");
        EXPECT_TRUE(alert->informativeText().startsWith(
            "Quit, and nothing more is saved until Quillory is opened again. Closing the window instead keeps it "
            "recording "));
        EXPECT_EQ(alert->informativeText().contains("tray"), inTray);
        QPushButton* keep = QuitAlert::keepButton(*alert);
        QPushButton* quit = QuitAlert::quitButton(*alert);
        ASSERT_TRUE(keep && quit);
        EXPECT_EQ(alert->buttons().size(), 2);
        EXPECT_EQ(keep->text(), "Keep Recording");
        EXPECT_EQ(quit->text(), "Quit Quillory");
        // Keep Recording is both the default and the escape button, so Enter and Escape keep
        // recording; quitting takes the Quit button or Ctrl+Q.
        EXPECT_EQ(alert->defaultButton(), keep);
        EXPECT_EQ(alert->escapeButton(), keep);
        EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        if (inTray) testing::snapshot(alert.get(), "quit_alert");
    }
}

// The real alert, answered as the owner would while it runs modally.
TEST_F(QuitAlertTest, KeepsRecordingUnlessQuitIsChosen) {
    enum class Answer { keep, escape, quitButton, ctrlQ };
    struct Case {
        const char* what;
        Answer answer;
        bool quits;
    };
    const Case cases[] = {
        {"Keep Recording", Answer::keep, false},
        {"Escape", Answer::escape, false},
        {"Quit Quillory", Answer::quitButton, true},
        {"Ctrl+Q", Answer::ctrlQ, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFixture fixture;
        AppModel& model = fixture.start();
        model.toggleRecording();
        fixture.settle();
        fixture.settings->values[relaunchKey] = fixture.clock->now();
        int terminations = 0;
        // The question is the real modal alert, so requestQuit blocks in its event loop until the
        // timer below answers it.
        QuitGuard guard(model, [] { return QuitAlert::ask(nullptr, true); }, [&] { ++terminations; });

        bool answered = false;
        // A zero timer fires inside the alert's modal loop, where activeModalWidget is the alert.
        QTimer::singleShot(0, [&] {
            auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(alert, nullptr);
            answered = true;
            switch (c.answer) {
            case Answer::keep:
                QuitAlert::keepButton(*alert)->click();
                break;
            case Answer::escape:
                QTest::keyClick(alert, Qt::Key_Escape);
                break;
            case Answer::quitButton:
                QuitAlert::quitButton(*alert)->click();
                break;
            case Answer::ctrlQ:
                // A window shortcut needs its window active, so the alert is made active before
                // Ctrl+Q is sent.
                QApplication::setActiveWindow(alert);
                QTest::keyClick(alert, Qt::Key_Q, Qt::ControlModifier);
                break;
            }
        });
        guard.requestQuit();
        // False here would mean the timer never ran inside the modal loop.
        EXPECT_TRUE(answered);
        EXPECT_EQ(terminations, c.quits ? 1 : 0);
        EXPECT_TRUE(model.isRecording());
        // The relaunch mark goes only when the owner chose to quit.
        EXPECT_EQ(fixture.settings->values.contains(relaunchKey), !c.quits);
    }
}

}  // namespace
}  // namespace quillory
