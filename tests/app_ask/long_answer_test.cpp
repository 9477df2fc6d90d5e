// Answers far longer than any the instructions ask for, as a model that loops sends them: the
// window goes on serving its events while one streams in, and every line of it can be reached.
#include "app/model/app_model.h"
#include "app/views/ask/answer_card.h"
#include "app/views/ask/answer_text.h"
#include "app/views/ask/ask_view.h"
#include "ask_fixture.h"
#include "support/event_loop.h"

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

}  // namespace
}  // namespace quillory
