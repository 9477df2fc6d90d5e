// The Ask lens over the sample history: asking from an example, starting the answer writer,
// the answer panel in each of its states, citation links and clicks on the cards.
#include "app/look/label.h"
#include "app/look/palette.h"
#include "app/model/app_model.h"
#include "app/views/ask/answer_card.h"
#include "app/views/ask/answer_text.h"
#include "app/views/ask/ask_invitation.h"
#include "app/views/ask/ask_view.h"
#include "app/views/ask/evidence_card.h"
#include "app/views/ask/info_note.h"
#include "app/views/common/spinner.h"
#include "app/views/pictures/thumbnail.h"
#include "ask_fixture.h"
#include "app/look/announcer.h"
#include "support/event_loop.h"

#include <nlohmann/json.hpp>

#include <QAccessible>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>


namespace quillory {
namespace {

using testing::AskDemo;
using testing::Exchange;
using testing::FakeServer;
using testing::Gate;
using testing::spinUntil;

// Three screens of the sample history mention it: evidence 1 to 3.
const QString timelineQuestion = QStringLiteral("What did I decide about the timeline?");
// Nothing of the sample history mentions a garden.
const QString unansweredQuestion = QStringLiteral("What did I plant in the garden?");

class AskViewTest : public testing::ViewTest {};

// The lens on screen, as the window shows it.
struct ShownLens {
    // Shown at a fixed 1015 by 720, so widths, scroll bars and card positions in the tests below
    // start from a known size.
    explicit ShownLens(AskDemo& demo) : view(demo.model(), demo.model().asker()) {
        view.resize(1015, 720);
        view.show();
    }
    AskView view;
};

// Where in the answer the pointer hovers `link`, found by moving the pointer over it as a
// person would; none when the link is nowhere.
std::optional<QPoint> whereIsLink(AnswerText* text, const QString& link) {
    // Scans the viewport on a two-pixel grid, sending a mouse move at each point and recording the
    // URL that QTextBrowser reports through highlighted; the scan stops at the first point where
    // that URL equals link.
    QWidget* surface = text->viewport();
    QString hovered;
    // The connection is removed before returning, since the lambda holds a reference to the local
    // hovered.
    const auto connection = QObject::connect(text, &QTextBrowser::highlighted, [&](const QUrl& href) { hovered = href.toString(); });
    std::optional<QPoint> found;
    for (int y = 1; y < surface->height() && !found; y += 2) {
        for (int x = 1; x < surface->width() && !found; x += 2) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, y), surface->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(surface, &move);
            if (hovered == link) found = QPoint(x, y);
        }
    }
    QObject::disconnect(connection);
    return found;
}

TEST_F(AskViewTest, AnExampleAsksItsQuestionAndTheSpinnerCoversOnlyTheInvitation) {
    AskDemo demo;
    AppModel& model = demo.model();
    ShownLens lens(demo);
    // The invitation offers three examples; the second one asks about encryption.
    ASSERT_EQ(lens.view.invitation()->exampleButtons().size(), 3);
    EXPECT_TRUE(lens.view.invitation()->isVisible());
    QApplication::processEvents();
    // The invitation fits: nothing to scroll.
    EXPECT_FALSE(lens.view.scrollArea()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(lens.view.spinner()->isVisible());

    ExampleButton* second = lens.view.invitation()->exampleButtons()[1];
    // The click sets the question and starts the search at once, so the checks right after it see
    // the searching state: the spinner shows over an invitation that is still visible.
    QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
    EXPECT_EQ(model.question(), QStringLiteral("What did I decide about encryption?"));
    ASSERT_TRUE(model.isSearchingForAnswer());
    EXPECT_TRUE(lens.view.spinner()->isVisible());
    EXPECT_TRUE(lens.view.invitation()->isVisible());

    // Runs the event loop until the first ask is counted; only then are the spinner and invitation
    // gone and the evidence shown.
    ASSERT_TRUE(spinUntil([&] { return model.askCount() == 1; }));
    EXPECT_EQ(model.askedQuestion(), QStringLiteral("What did I decide about encryption?"));
    EXPECT_FALSE(lens.view.spinner()->isVisible());
    EXPECT_FALSE(lens.view.invitation()->isVisible());
    // The sample history holds the decision the example asks about.
    EXPECT_FALSE(lens.view.nothingFound()->isVisible());
    EXPECT_TRUE(lens.view.sourceLine()->isVisible());
    EXPECT_FALSE(lens.view.cards().empty());

    // A later question leaves the earlier one's page in place while it is searched.
    model.setQuestion(unansweredQuestion);
    // Started the way AskDemo::ask starts it but without waiting, so the state during the search
    // can be checked: the earlier question's cards stay and no spinner shows.
    ModelTask::start([model = &model](CancelToken) { return model->ask(); });
    ASSERT_TRUE(model.isSearchingForAnswer());
    EXPECT_FALSE(lens.view.spinner()->isVisible());
    EXPECT_FALSE(lens.view.cards().empty());
    // Settling lets the search end; the garden question matches nothing, so the nothing-found note
    // replaces the source line and the cards.
    demo.settle();
    EXPECT_TRUE(lens.view.nothingFound()->isVisible());
    EXPECT_FALSE(lens.view.sourceLine()->isVisible());
    EXPECT_TRUE(lens.view.cards().empty());

    model.setQuestion(timelineQuestion);
    ModelTask::start([model = &model](CancelToken) { return model->ask(); });
    ASSERT_TRUE(model.isSearchingForAnswer());
    // While the next search runs, the nothing-found note of the last question stays up.
    EXPECT_TRUE(lens.view.nothingFound()->isVisible());
    demo.settle();
    EXPECT_EQ(lens.view.cards().size(), 3u);
    // The timeline question finds three screens, and the source line counts them.
    EXPECT_EQ(lens.view.sourceLine()->text(), QStringLiteral("3 moments from today"));

    // Emptying the question brings the invitation back.
    model.setQuestion(QString());
    EXPECT_TRUE(lens.view.invitation()->isVisible());
    EXPECT_TRUE(lens.view.cards().empty());
    EXPECT_FALSE(lens.view.nothingFound()->isVisible());
}

TEST_F(AskViewTest, TheWriterStartsOnANewQuestionOnlyWhileTheLensIsOnScreen) {
    FakeServer server([](Exchange& exchange) { testing::streamAnswer(exchange, {"The timeline ", "review [3]."}); });
    AskDemo demo(server.port());
    AppModel& model = demo.model();
    ShownLens lens(demo);
    // Settles before counting, so a request made while the model settles is included; each call
    // reads how many requests the fake server has received so far.
    const auto requests = [&] {
        demo.settle();
        return server.requests().size();
    };

    // Coming on screen starts nothing.
    EXPECT_EQ(requests(), 0u);
    // demo.ask waits only for the evidence; waitForAnswer then waits until the writer ends, and
    // the one request seen is that answer being written.
    demo.ask(timelineQuestion);
    ASSERT_TRUE(demo.waitForAnswer());
    EXPECT_EQ(requests(), 1u);
    EXPECT_EQ(model.asker().answer(), QStringLiteral("The timeline review [3]."));
    EXPECT_TRUE(lens.view.answerCard()->answerText()->isVisible());

    // Asked while another lens is shown: no answer is written, and the earlier question's
    // answer does not stand over this question's evidence.
    lens.view.hide();
    demo.ask(QStringLiteral("What was Project Aurora about?"));
    EXPECT_EQ(requests(), 1u);
    EXPECT_FALSE(model.asker().isWriting());
    lens.view.show();
    // Showing the lens again starts no writing for the question already asked; the card falls back
    // to its placeholder and no evidence card counts as cited.
    EXPECT_EQ(requests(), 1u);
    EXPECT_FALSE(lens.view.answerCard()->answerText()->isVisible());
    EXPECT_EQ(lens.view.answerCard()->placeholderText()->text(), QStringLiteral("No answer yet."));
    for (EvidenceCard* card : lens.view.cards()) EXPECT_FALSE(card->isCited());

    // Asked again on screen: written.
    demo.ask(QStringLiteral("What was Project Aurora about?"));
    ASSERT_TRUE(demo.waitForAnswer());
    // The second request shows the writer starting for a question asked while the lens is shown.
    EXPECT_EQ(requests(), 2u);
    EXPECT_TRUE(lens.view.answerCard()->answerText()->isVisible());
}

TEST_F(AskViewTest, AClickOnARenderedCitationRevealsItsScreenshot) {
    FakeServer server([](Exchange& exchange) {
        testing::streamAnswer(exchange, {"You chose to review the timeline interaction [3], after reading that a timeline ",
                                         "restores the order of the day [2]. See also [12]."});
    });
    AskDemo demo(server.port());
    AppModel& model = demo.model();
    // The lens is set to ask first, so the click below can be seen to switch it to moments.
    model.setLens(Lens::ask);
    ShownLens lens(demo);
    demo.ask(timelineQuestion);
    ASSERT_TRUE(demo.waitForAnswer());
    ASSERT_EQ(model.evidence().size(), 3u);

    // The answer is streamed in; the cards it cites turn to their cited look.
    std::vector<bool> cited;
    for (EvidenceCard* card : lens.view.cards()) cited.push_back(card->isCited());
    // Citations number the evidence from 1: [3] and [2] mark the third and second cards, nothing
    // cites the first, so the flags read false, true, true.
    EXPECT_EQ(cited, (std::vector<bool>{false, true, true}));

    AnswerText* answer = lens.view.answerCard()->answerText();
    ASSERT_TRUE(answer->isVisible());
    // [12] names no evidence: it is no link anywhere.
    EXPECT_FALSE(whereIsLink(answer, AskView::evidenceLink(12)));
    const std::optional<QPoint> link = whereIsLink(answer, AskView::evidenceLink(3));
    ASSERT_TRUE(link);
    // Clicks where the pointer hovered the link to evidence 3, which is index 2 of
    // model.evidence(); the model then selects that memory and moves to the moments lens.
    QTest::mouseClick(answer->viewport(), Qt::LeftButton, {}, *link);
    EXPECT_EQ(model.selectedID(), model.evidence()[2].memory.id);
    EXPECT_EQ(model.lens(), Lens::moments);
}

TEST_F(AskViewTest, OnlyEvidenceLinksNamingShownEvidenceAreFollowed) {
    AskDemo demo;
    AppModel& model = demo.model();
    ShownLens lens(demo);
    demo.ask(timelineQuestion);
    ASSERT_EQ(model.evidence().size(), 3u);
    // Each case pairs a link with the evidence index it should reveal, or none when openLink must
    // refuse it and leave both the selection and the lens as they were.
    struct Case {
        const char* link;
        std::optional<std::size_t> reveals;  // index into the evidence
    };
    // Links that count are the evidence scheme with any host and a number from 1 to 3, a leading
    // plus allowed; 9 with three pieces of evidence, a 20-digit number beyond 64 bits, a
    // non-number, an empty path, other schemes and a bare path are refused.
    const Case cases[] = {
        {"quillory-evidence://evidence/3", 2},
        {"quillory-evidence://evidence/1", 0},
        {"quillory-evidence://elsewhere/2", 1},  // the host is not read
        {"quillory-evidence://evidence/+2", 1},
        {"quillory-evidence://evidence/9", std::nullopt},
        {"quillory-evidence://evidence/x", std::nullopt},
        {"quillory-evidence://evidence/", std::nullopt},
        {"quillory-evidence://evidence/99999999999999999999", std::nullopt},
        {"https://example.com/evidence/2", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"evidence/2", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // Each case starts from the ask lens with nothing selected, so a refusal shows as both
        // left unchanged.
        model.setLens(Lens::ask);
        model.setSelectedID(std::nullopt);
        // openLink's return says whether the link was followed, so it must match whether the case
        // reveals anything.
        EXPECT_EQ(lens.view.openLink(QUrl(QString::fromUtf8(c.link))), c.reveals.has_value());
        if (c.reveals) {
            EXPECT_EQ(model.selectedID(), model.evidence()[*c.reveals].memory.id);
            EXPECT_EQ(model.lens(), Lens::moments);
        } else {
            EXPECT_EQ(model.selectedID(), std::nullopt);
            EXPECT_EQ(model.lens(), Lens::ask);
        }
    }
}

TEST_F(AskViewTest, ACardTakesClicksAllOverItButNotBetweenCards) {
    AskDemo demo;
    AppModel& model = demo.model();
    ShownLens lens(demo);
    demo.ask(timelineQuestion);
    const std::vector<EvidenceCard*>& cards = lens.view.cards();
    ASSERT_EQ(cards.size(), 3u);
    // Puts the model back to the ask lens with nothing selected, so each click's effect is seen on
    // its own.
    const auto reset = [&] {
        model.setLens(Lens::ask);
        model.setSelectedID(std::nullopt);
    };

    // Between two cards: the column's gap belongs to no card.
    reset();
    const QRect first = cards[0]->geometry();
    const QRect second = cards[1]->geometry();
    // bottom() is the first card's last pixel row, so touching cards would have second.top() equal
    // to bottom() + 1; greater means at least one row lies between them.
    ASSERT_GT(second.top(), first.bottom() + 1);
    // Midway down that gap at the first card's horizontal centre; for example, a bottom of 199 and
    // a top of 216 give y 207.
    const QPoint between(first.center().x(), (first.bottom() + second.top()) / 2);
    // The point comes from card geometry, which is in parent coordinates, and is sent to the
    // column so it lands in the gap rather than on a card.
    QTest::mouseClick(lens.view.column(), Qt::LeftButton, {}, between);
    EXPECT_EQ(model.selectedID(), std::nullopt);
    EXPECT_EQ(model.lens(), Lens::ask);

    // Outside the rounded corner of a card.
    QTest::mouseClick(cards[1], Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(model.selectedID(), std::nullopt);

    // In the space between a card's thumbnail and its text.
    const QRect picture = cards[1]->thumbnail()->geometry();
    // Seven pixels right of the thumbnail, level with its centre, falls between the picture and
    // the text and still selects the second card's evidence, index 1.
    QTest::mouseClick(cards[1], Qt::LeftButton, {}, QPoint(picture.right() + 7, picture.center().y()));
    EXPECT_EQ(model.selectedID(), model.evidence()[1].memory.id);
    EXPECT_EQ(model.lens(), Lens::moments);

    // On the thumbnail itself.
    reset();
    QTest::mouseClick(cards[2], Qt::LeftButton, {}, cards[2]->thumbnail()->geometry().center());
    EXPECT_EQ(model.selectedID(), model.evidence()[2].memory.id);
}

TEST_F(AskViewTest, TheAnswerPanelInEachState) {
    // When readiness is set, that sentence replaces the answer card and the server must get no
    // request; otherwise standIn and standInColor give the start and colour of the card's
    // placeholder.
    struct Case {
        const char* what;
        const char* engine;        // answerEngine setting
        bool modelChosen;          // an Ollama model is chosen
        QString question;
        FakeServer::Handler reply;
        std::optional<QString> readiness;  // the sentence in place of the card
        QString standIn;                   // the card's text in place of an answer
        ColorRole standInColor;
    };
    const auto answers = [](Exchange& exchange) { testing::streamAnswer(exchange, {"Reviewed [1]."}); };
    // The first three cases stop before any writing; the fourth reaches the server and gets a 404;
    // the fifth finds no evidence, so the placeholder stays at "No answer yet."
    const Case cases[] = {
        {"no model chosen", "ollama", false, timelineQuestion, answers,
         "No Ollama model is chosen. Pick one in Settings ▸ Intelligence.", {}, nullptr},
        {"answers switched off", "off", true, timelineQuestion, answers,
         "Quillory is set not to write answers. Choose a model in Settings ▸ Intelligence.", {}, nullptr},
        {"the other platform's on-device model", "apple", true, timelineQuestion, answers,
         Asker::appleReadiness().notReady, {}, nullptr},
        {"the writer fails", "ollama", true, timelineQuestion,
         [](Exchange& exchange) { exchange.reply(404, R"({"error":"model 'llama3' not found"})"); }, std::nullopt,
         "The answer could not be written: ", Palette::warning},
        {"nothing found: nothing to write from", "ollama", true, unansweredQuestion,
         answers, std::nullopt, "No answer yet.", Palette::secondary},
    };
    // A fresh server and demo for each case, so request counts and settings do not carry over from
    // the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServer server(c.reply);
        AskDemo demo(server.port());
        AppModel& model = demo.model();
        // The engine is set and the model cleared after construction, because AskDemo with a port
        // has already chosen llama3.
        model.setAnswerEngine(QString::fromUtf8(c.engine));
        if (!c.modelChosen) model.setOllamaModel(QString());
        ShownLens lens(demo);
        // The readiness sentence also shows on the invitation before any question is asked.
        EXPECT_EQ(lens.view.invitation()->readinessNote()->isVisible(), c.readiness.has_value());
        demo.ask(c.question);
        ASSERT_TRUE(demo.waitForAnswer());
        demo.settle();

        EXPECT_EQ(lens.view.readinessNote()->isVisible(), c.readiness.has_value());
        EXPECT_EQ(lens.view.answerCard()->isVisible(), !c.readiness.has_value());
        if (c.readiness) {
            EXPECT_EQ(lens.view.readinessNote()->text(), *c.readiness);
            EXPECT_EQ(server.requests().size(), 0u);
        } else {
            Label* standIn = lens.view.answerCard()->placeholderText();
            EXPECT_TRUE(standIn->isVisible());
            // Only the start is compared, because on failure the server's own words follow the
            // fixed text.
            EXPECT_TRUE(standIn->text().startsWith(c.standIn)) << standIn->text().toStdString();
            EXPECT_EQ(standIn->color(), c.standInColor);
            EXPECT_FALSE(lens.view.answerCard()->answerText()->isVisible());
        }
        // The evidence comes from the library, whatever writes answers.
        EXPECT_EQ(lens.view.cards().empty(), model.evidence().empty());
        EXPECT_EQ(lens.view.nothingFound()->isVisible(), model.evidence().empty());
    }
}

TEST_F(AskViewTest, WhileTheAnswerIsWrittenTheCardSaysSoAndShowsWhatHasArrived) {
    Gate rest;
    FakeServer server([&](Exchange& exchange) {
        // The handler blocks until rest opens, so the request stays unanswered while the card's
        // writing state is checked; it streams only when wait returns true.
        if (rest.wait()) testing::streamAnswer(exchange, {"Reviewed [1]."});
    });
    AskDemo demo(server.port());
    ShownLens lens(demo);
    demo.ask(timelineQuestion);
    AnswerCard* card = lens.view.answerCard();
    // Checked right after ask returns: the evidence is out, but the reply is still held back.
    EXPECT_TRUE(demo.model().asker().isWriting());
    EXPECT_TRUE(card->spinner()->isVisible());
    EXPECT_EQ(card->placeholderText()->text(), QStringLiteral("Reading the screenshots…"));
    rest.open();
    ASSERT_TRUE(demo.waitForAnswer());
    EXPECT_FALSE(card->spinner()->isVisible());
    EXPECT_FALSE(card->placeholderText()->isVisible());
    EXPECT_TRUE(card->answerText()->isVisible());
}

TEST_F(AskViewTest, AFailureInTheServersWordsWrapsWithinTheLensAndIsSaid) {
    // A server's error can hold a run far wider than any line, which a plain label cannot wrap.
    const QString words = QStringLiteral("llama runner process has terminated: ") + QString(600, u'x');
    FakeServer server([&](Exchange& exchange) {
        // Built with nlohmann::json so that the body is well-formed JSON holding the long run as
        // one error string.
        exchange.reply(500, nlohmann::json{{"error", words.toStdString()}}.dump());
    });
    AskDemo demo(server.port());
    ShownLens lens(demo);
    demo.ask(timelineQuestion);
    ASSERT_TRUE(demo.waitForAnswer());
    demo.settle();
    ASSERT_TRUE(demo.model().asker().failure().has_value());
    const QString failure = *demo.model().asker().failure();
    // The asker's failure holds the server's words inside a longer message.
    ASSERT_TRUE(failure.contains(words)) << failure.toStdString();

    // At the opening width and at 700, the answer card and the first evidence card must both end
    // inside the viewport, with no horizontal scroll bar.
    for (const int width : {1015, 700}) {
        SCOPED_TRACE(width);
        lens.view.resize(width, 720);
        QApplication::processEvents();
        const QWidget* viewport = lens.view.scrollArea()->viewport();
        for (const QWidget* shown : {static_cast<const QWidget*>(lens.view.answerCard()),
                                     static_cast<const QWidget*>(lens.view.cards().front())}) {
            // Each widget's box in viewport coordinates; its right edge may not pass the
            // viewport's width.
            const QRect box(shown->mapTo(viewport, QPoint(0, 0)), shown->size());
            EXPECT_LE(box.right(), viewport->width()) << "cut off on the right";
        }
        EXPECT_FALSE(lens.view.scrollArea()->horizontalScrollBar()->isVisible());
    }
    // Read as it was given, and said once written.
    Label* standIn = lens.view.answerCard()->placeholderText();
    QAccessibleInterface* readOut = QAccessible::queryAccessibleInterface(standIn);
    ASSERT_NE(readOut, nullptr);
    // The placeholder's accessible name is the failure text as given, and the announcer said that
    // same text.
    EXPECT_EQ(readOut->text(QAccessible::Name), failure);
    EXPECT_EQ(lens.view.announcer()->said(), failure);
}

TEST_F(AskViewTest, AFinishedAnswerIsSaidWholeOnlyWhileItIsShort) {
    const std::string shortAnswer = "The timeline review comes first [1].";
    std::string longAnswer;
    while (longAnswer.size() < 3000) longAnswer += "The timeline review comes first, then the search [2]. ";
    for (const std::string& answer : {shortAnswer, longAnswer}) {
        SCOPED_TRACE(answer.size());
        FakeServer server([&](Exchange& exchange) { testing::streamAnswer(exchange, {answer}); });
        AskDemo demo(server.port());
        ShownLens lens(demo);
        demo.ask(timelineQuestion);
        ASSERT_TRUE(demo.waitForAnswer());
        // Waits until the announcer has said something, since it may speak only after the writer
        // has ended.
        ASSERT_TRUE(spinUntil([&] { return !lens.view.announcer()->said().isEmpty(); }));
        const QString said = lens.view.announcer()->said();
        // A short answer is said whole, trimmed of surrounding space; a long one is said as
        // something under 200 characters.
        if (answer == shortAnswer) EXPECT_EQ(said, QString::fromStdString(answer).trimmed());
        else EXPECT_LT(said.size(), 200) << said.toStdString();
    }
}

TEST_F(AskViewTest, TheColumnIsAtMost780WideBesideItsPadding) {
    AskDemo demo;
    ShownLens lens(demo);
    demo.ask(timelineQuestion);
    for (const int width : {1600, 1015, 700}) {
        SCOPED_TRACE(width);
        lens.view.resize(width, 720);
        QApplication::processEvents();
        const int viewport = lens.view.scrollArea()->viewport()->width();
        EXPECT_EQ(lens.view.column()->x(), 0);
        // The column takes the viewport's width but never more than columnWidth plus padding on
        // both sides; at 1600 the cap applies, at 700 the viewport is narrower and wins.
        EXPECT_EQ(lens.view.column()->width(), std::min(viewport, AskView::columnWidth + 2 * AskView::sidePadding));
        const QRect card = lens.view.cards().front()->geometry();
        // Cards are inset by sidePadding on each side of the column, so their width is the
        // column's less twice that.
        EXPECT_EQ(card.left(), AskView::sidePadding);
        EXPECT_EQ(card.width(), lens.view.column()->width() - 2 * AskView::sidePadding);
    }

    // Too low for the cards: the column scrolls, and its end can be reached.
    lens.view.resize(775, 400);
    QApplication::processEvents();
    QScrollBar* bar = lens.view.scrollArea()->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    bar->setValue(bar->maximum());
    const QWidget* last = lens.view.cards().back();
    const QPoint end = last->mapTo(lens.view.scrollArea()->viewport(), QPoint(0, last->height()));
    EXPECT_LE(end.y(), lens.view.scrollArea()->viewport()->height());
}

}  // namespace
}  // namespace quillory
