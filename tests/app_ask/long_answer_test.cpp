// Answers far longer than any the instructions ask for, as a model that loops sends them: the
// window goes on serving its events while one streams in, and every line of it can be reached.
#include "app/look/fonts.h"
#include "app/model/app_model.h"
#include "app/views/ask/answer_card.h"
#include "app/views/ask/answer_text.h"
#include "app/views/ask/ask_view.h"
#include "app/views/ask/evidence_card.h"
#include "ask_fixture.h"
#include "support/event_loop.h"
#include "support/gate.h"

#include <nlohmann/json.hpp>

#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>
#include <thread>

namespace quillory {
namespace {

using testing::AskDemo;
using testing::Exchange;
using testing::FakeServer;
using testing::spinUntil;

const QString question = QStringLiteral("What did I decide about the timeline?");

class LongAnswerTest : public testing::ViewTest {};

// About `size` bytes of sentences in pieces of `piece` bytes, with a line break now and then.
std::vector<std::string> sentences(std::size_t size, std::size_t piece) {
    std::string text;
    for (int i = 0; text.size() < size; ++i) {
        text += "The timeline review comes first [3]";
        text += i % 9 == 8 ? ".\n" : ". ";
    }
    text.resize(size);
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < text.size(); at += piece) pieces.push_back(text.substr(at, piece));
    return pieces;
}

// Counts as handled once the event loop has come round to the event posted to it.
class Probe : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) return QObject::event(event);
        handled = true;
        return true;
    }
    bool handled = false;
};

TEST_F(LongAnswerTest, TheWindowServesItsEventsWhileALongAnswerComesIn) {
    const auto pieces = sentences(640 * 1024, 8 * 1024);
    FakeServer server([&](Exchange& exchange) { testing::streamAnswer(exchange, pieces); });
    AskDemo demo(server.port());
    AskView view(demo.model(), demo.model().asker());
    view.resize(1015, 716);
    view.show();
    demo.ask(question);
    ASSERT_TRUE(demo.model().asker().isWriting());

    // The whole answer has arrived before the window comes round to showing any of it.
    ASSERT_TRUE(server.waitForFinished());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Probe probe;
    QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
    bool handledWhileWriting = false;
    ASSERT_TRUE(spinUntil([&] {
        handledWhileWriting |= probe.handled && demo.model().asker().isWriting();
        return !demo.model().asker().isWriting();
    }));
    EXPECT_TRUE(probe.handled);
    EXPECT_TRUE(handledWhileWriting) << "the event waited for the whole answer";
}

TEST_F(LongAnswerTest, EveryLineOfALongAnswerCanBeReached) {
    const std::vector<std::string> unbroken = {"The timeline comes first [1].\n", std::string(10'000, 'x') + "\n",
                                               "and last the END-MARK [2]."};
    std::string spaced;
    while (spaced.size() < 10'000) spaced += "word ";
    const std::vector<std::string> wrapped = {"The timeline comes first [1].\n", spaced + "\n", "and last the END-MARK [2]."};
    for (const auto& pieces : {unbroken, wrapped}) {
        SCOPED_TRACE(pieces == unbroken ? "a line with no space in it" : "a line of words");
        FakeServer server([&](Exchange& exchange) { testing::streamAnswer(exchange, pieces); });
        AskDemo demo(server.port());
        AskView view(demo.model(), demo.model().asker());
        view.resize(775, 600);
        view.show();
        demo.ask(question);
        ASSERT_TRUE(demo.waitForAnswer());
        demo.settle();
        QApplication::processEvents();

        AnswerText* text = view.answerCard()->answerText();
        ASSERT_TRUE(text->isVisible());
        // No line runs past the card, and the text is as tall as all its lines.
        EXPECT_LE(text->minimumSizeHint().width(), view.answerCard()->width());
        EXPECT_LE(text->document()->idealWidth(), text->viewport()->width());
        EXPECT_GE(text->height(), text->document()->size().height());
        EXPECT_GT(text->height(), 30 * QFontMetrics(text->font()).lineSpacing()) << "the long line is not all there";

        // Scrolled to its end, the lens shows the last words of the answer.
        QScrollBar* bar = view.scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        QTextCursor end = text->document()->find(QStringLiteral("END-MARK"));
        ASSERT_FALSE(end.isNull());
        const QRect words = text->cursorRect(end);
        const QPoint top = text->viewport()->mapTo(view.scrollArea()->viewport(), words.topLeft());
        const QPoint bottom = text->viewport()->mapTo(view.scrollArea()->viewport(), words.bottomRight());
        EXPECT_GE(top.y(), 0);
        EXPECT_LE(bottom.y(), view.scrollArea()->viewport()->height());
        EXPECT_LE(bottom.x(), view.scrollArea()->viewport()->width());
    }
}

// An answer streaming in while its text has the keyboard's focus (the owner clicked into it)
// leaves the lens where the owner put it: the caret, pushed along by the text, is not followed.
TEST_F(LongAnswerTest, TheLensStaysPutWhileTheAnswerGrowsUnderAFocusedCaret) {
    testing::Gate rest;
    const auto pieces = sentences(64 * 1024, 4 * 1024);
    FakeServer server([&](Exchange& exchange) {
        exchange.begin();
        exchange.send(R"({"message":{"content":"The timeline review comes first [1]. "}})" "\n");
        if (!rest.wait()) return;
        for (const std::string& piece : pieces) {
            exchange.send(nlohmann::json{{"message", {{"content", piece}}}}.dump() + "\n");
        }
        exchange.send("{\"done\":true}\n");
    });
    AskDemo demo(server.port());
    AskView view(demo.model(), demo.model().asker());
    view.resize(1015, 716);
    view.show();
    view.activateWindow();
    demo.ask(question);
    ASSERT_TRUE(spinUntil([&] { return !demo.model().asker().answer().isEmpty(); }));
    AnswerText* text = view.answerCard()->answerText();
    text->setFocus();
    QTextCursor end(text->document());
    end.movePosition(QTextCursor::End);
    text->setTextCursor(end);
    ASSERT_TRUE(text->hasFocus());
    const int top = view.scrollArea()->verticalScrollBar()->value();
    rest.open();
    ASSERT_TRUE(demo.waitForAnswer());
    demo.settle();
    EXPECT_GT(view.scrollArea()->verticalScrollBar()->maximum(), 4000);
    EXPECT_EQ(view.scrollArea()->verticalScrollBar()->value(), top);
}

// A second lens comes up over an answer already written (the window opened again), its text
// taking the keyboard's focus; the same question asked again opens its answer at the top, not
// at the card of the evidence the focus would pass to as the old answer goes.
TEST_F(LongAnswerTest, AnAnswerAskedAgainOpensAtTheTop) {
    std::string words;
    while (words.size() < 10'000) words += "the timeline review comes first ";
    const std::vector<std::string> pieces = {"You decided [3], then:\n\n", words, "\n\nThe end [2]."};
    FakeServer server([&](Exchange& exchange) { testing::streamAnswer(exchange, pieces); });
    AskDemo demo(server.port());
    Fonts::setScale(1.6);
    for (int lens = 0; lens < 2; ++lens) {
        SCOPED_TRACE(lens);
        AskView view(demo.model(), demo.model().asker());
        view.resize(775, 600);
        view.show();
        QApplication::processEvents();
        demo.ask(question);
        ASSERT_TRUE(demo.waitForAnswer());
        demo.settle();
        EXPECT_EQ(view.scrollArea()->verticalScrollBar()->value(), 0);
        EXPECT_FALSE(qobject_cast<EvidenceCard*>(QApplication::focusWidget()));
    }
    Fonts::setScale(1);
}

}  // namespace
}  // namespace quillory
