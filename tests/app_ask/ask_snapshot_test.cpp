// Pictures of the Ask lens over the sample history, for a person to look at: the invitation,
// an answer being written, an answer with its citations, a failed answer, nothing found and no
// engine ready, the lens at the narrowest pane, and the whole window in the ask lens.
#include "app/look/fonts.h"
#include "app/model/app_model.h"
#include "app/views/ask/answer_card.h"
#include "app/views/ask/answer_text.h"
#include "app/views/ask/ask_invitation.h"
#include "app/views/ask/ask_view.h"
#include "app/views/workspace/workspace_view.h"
#include "ask_fixture.h"
#include "support/event_loop.h"

#include <QScrollArea>
#include <QScrollBar>


namespace quillory {
namespace {

using testing::AskDemo;
using testing::Exchange;
using testing::FakeServer;

const QString snapshotQuestion = QStringLiteral("What did I decide about the timeline?");
const std::vector<std::string> timelineAnswer = {
    "You decided to review the timeline interaction next [3]. Earlier you had noted that a timeline ",
    "restores the order of the day [2], and that the capture loop should show its results there.\n\n",
    "The privacy controls were the other open item [3].",
};

// The pane beside the sidebar when the window opens, and at the window's smallest.
constexpr QSize openingPane{1015, 716};
constexpr QSize narrowestPane{775, 600};

class AskSnapshotTest : public testing::ViewTest {};

// The lens on screen at `size`.
struct SnapshotLens {
    explicit SnapshotLens(AskDemo& demo, QSize size = openingPane) : view(demo.model(), demo.model().asker()) {
        view.resize(size);
        view.show();
        QApplication::processEvents();
    }
    AskView view;
};

// The lens after `question` was asked and its answer, if any, written; written light and dark.
void answeredPicture(AskDemo& demo, const QString& question, const QString& name, QSize size = openingPane) {
    SnapshotLens lens(demo, size);
    demo.ask(question);
    ASSERT_TRUE(demo.waitForAnswer());
    demo.settle();
    testing::snapshot(&lens.view, name, 1);
}

// The lens over the demo as it stands, written light and dark.
void picture(AskDemo& demo, const QString& name, QSize size = openingPane) {
    SnapshotLens lens(demo, size);
    demo.settle();
    EXPECT_EQ(testing::snapshot(&lens.view, name, 1).size(), 2);
}

TEST_F(AskSnapshotTest, TheInvitationWithAndWithoutAnEngine) {
    FakeServer server([](Exchange& exchange) { testing::streamAnswer(exchange, {"-"}); });
    {
        AskDemo demo(server.port());
        picture(demo, "ask_invitation");
    }
    AskDemo demo;
    picture(demo, "ask_invitation_no_engine");
    // Closer, with the pointer over the second example.
    SnapshotLens lens(demo, QSize(openingPane.width(), 420));
    testing::hover(lens.view.invitation()->exampleButtons()[1]);
    testing::snapshot(&lens.view, "ask_invitation_hover_2x", 2);
    picture(demo, "ask_invitation_narrowest", narrowestPane);
}

TEST_F(AskSnapshotTest, AnAnswerWithItsCitations) {
    FakeServer server([](Exchange& exchange) { testing::streamAnswer(exchange, timelineAnswer); });
    AskDemo demo(server.port());
    answeredPicture(demo, snapshotQuestion, "ask_answered");
    SnapshotLens narrowest(demo, narrowestPane);
    testing::snapshot(&narrowest.view, "ask_answered_narrowest", 1);
    testing::snapshot(&narrowest.view, "ask_answered_2x", 2);
}

TEST_F(AskSnapshotTest, AnAnswerBeingWritten) {
    testing::Gate rest;
    FakeServer server([&](Exchange& exchange) {
        exchange.begin();
        exchange.send(R"({"message":{"role":"assistant","content":"You decided to review the timeline [3"},"done":false})"
                      "\n");
        rest.wait();
    });
    AskDemo demo(server.port());
    SnapshotLens lens(demo);
    demo.ask(snapshotQuestion);
    ASSERT_TRUE(testing::spinUntil([&] { return !demo.model().asker().answer().isEmpty(); }));
    testing::snapshot(&lens.view, "ask_writing", 1);
    rest.open();
    ASSERT_TRUE(demo.waitForAnswer());
}

TEST_F(AskSnapshotTest, TheWriterFailed) {
    {
        FakeServer server([](Exchange& exchange) { exchange.reply(404, R"({"error":"model 'llama3' not found"})"); });
        AskDemo demo(server.port());
        answeredPicture(demo, snapshotQuestion, "ask_failed");
    }
    // The server's own words, with a run no line can hold, at the narrowest pane.
    const std::string words = "llama runner process has terminated: signal: killed " + std::string(600, 'x');
    FakeServer server([&](Exchange& exchange) { exchange.reply(500, R"({"error":")" + words + R"("})"); });
    AskDemo demo(server.port());
    answeredPicture(demo, snapshotQuestion, "ask_failed_unbroken_narrowest", narrowestPane);
}

TEST_F(AskSnapshotTest, NothingFoundAndNoEngineReady) {
    FakeServer server([](Exchange& exchange) { testing::streamAnswer(exchange, {"-"}); });
    {
        AskDemo demo(server.port());
        answeredPicture(demo, QStringLiteral("What did I plant in the garden?"), "ask_nothing_found");
    }
    AskDemo demo;
    answeredPicture(demo, snapshotQuestion, "ask_no_engine");
}

// Where a point of `widget` stands in the lens, scrolled so that it is `below` pixels under the top.
void scrollTo(AskView& view, QWidget* widget, QPoint point, int below) {
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    bar->setValue(widget->mapTo(view.scrollArea()->widget(), point).y() - below);
    QApplication::processEvents();
}

// A model that loops: a line of words far wider than the card, a run of letters with no space
// in it, and its end; then one that runs past the longest answer and is cut.
TEST_F(AskSnapshotTest, ALongAnswerFromItsStartToItsEnd) {
    std::string words;
    while (words.size() < 10'000) words += "the timeline review comes first ";
    const std::vector<std::string> longAnswer = {
        "You decided to review the timeline interaction next [3], then:\n\n", words + "\n\n",
        std::string(2'000, 'x') + "\n\n", "And that is where the answer ends [2]."};
    FakeServer server([&](Exchange& exchange) {
        if (exchange.request().body.find("cut") != std::string::npos) {
            testing::streamAnswer(exchange, std::vector<std::string>(260, words.substr(0, 1000)));
        } else {
            testing::streamAnswer(exchange, longAnswer);
        }
    });
    AskDemo demo(server.port());
    for (const qreal textScale : {1.0, 1.6}) {
        Fonts::setScale(textScale);
        const QString scale = textScale > 1 ? QStringLiteral("_large_text") : QString();
        for (const QSize size : {openingPane, narrowestPane}) {
            const QString name = QStringLiteral("ask_long%1%2").arg(scale, size == narrowestPane ? "_narrowest" : "");
            SnapshotLens lens(demo, size);
            demo.ask(snapshotQuestion);
            ASSERT_TRUE(demo.waitForAnswer());
            demo.settle();
            testing::snapshot(&lens.view, name + "_start", 1);
            AnswerText* text = lens.view.answerCard()->answerText();
            scrollTo(lens.view, text, QPoint(0, text->height()), size.height() / 2);
            testing::snapshot(&lens.view, name + "_end", 1);
        }
    }
    Fonts::setScale(1);
    SnapshotLens lens(demo);
    demo.ask(QStringLiteral("What did I decide about the timeline? (cut)"));
    ASSERT_TRUE(demo.waitForAnswer());
    demo.settle();
    AnswerText* text = lens.view.answerCard()->answerText();
    scrollTo(lens.view, text, QPoint(0, text->height()), openingPane.height() / 2);
    testing::snapshot(&lens.view, "ask_long_cut_end", 1);
}

TEST_F(AskSnapshotTest, TheWindowInTheAskLens) {
    FakeServer server([](Exchange& exchange) { testing::streamAnswer(exchange, timelineAnswer); });
    AskDemo demo(server.port());
    AppModel& model = demo.model();
    WorkspaceView window(model);
    window.show();
    demo.settle();
    model.setLens(Lens::ask);
    demo.settle();
    testing::snapshot(&window, "ask_window_invitation", 1);
    demo.ask(snapshotQuestion);
    ASSERT_TRUE(demo.waitForAnswer());
    demo.settle();
    testing::snapshot(&window, "ask_window_answered", 1);
}

}  // namespace
}  // namespace quillory
