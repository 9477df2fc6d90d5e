// One evidence card: which lines it shows, how long texts are shortened, its cited look,
// hovering, what assistive technologies read, and a picture of its forms.
#include "app/look/snapshot.h"
#include "app/views/ask/clamped_text.h"
#include "app/views/ask/evidence_card.h"
#include "support/view_harness.h"

#include <QVBoxLayout>

#include <cmath>

namespace quillory {
namespace {

class EvidenceCardTest : public testing::ViewTest {};

// Thursday 5 March 2026, 09:14 in Berlin.
constexpr double nineFourteen = 1772698440.0;

Evidence evidence(std::int64_t number, std::string title, std::string summary) {
    Memory memory;
    // The id is the fixed prefix followed by the number's digits, so cards built with different
    // numbers get different ids.
    memory.id = "00000000-0000-4000-8000-00000000000" + std::to_string(number);
    memory.timestamp = nineFourteen;
    memory.appName = "Firefox";
    memory.bundleID = "org.mozilla.firefox";
    memory.title = std::move(title);
    // Braced initialisation evaluates its elements left to right, so the third member receives a
    // copy of `summary` before the fourth takes it by move.
    return Evidence{number, memory, summary, std::move(summary)};
}

// The caller owns the returned card unless a parent is given; both optional arguments are left
// empty and the callback does nothing.
EvidenceCard* card(const Evidence& item, bool cited, QWidget* parent = nullptr) {
    auto* made = new EvidenceCard(item, cited, std::nullopt, std::nullopt, [] {}, parent);
    // Takes the height for a 700-pixel width from heightForWidth when the card reports one, else
    // from sizeHint, so wrapped lines get the height they need at that width.
    made->resize(700, made->hasHeightForWidth() ? made->heightForWidth(700) : made->sizeHint().height());
    return made;
}

const std::string longTitle =
    "Quarterly planning — shared with finance, legal and the three regional offices — final draft (2).pdf";
const std::string longSummary =
    "The invoice number is INV-2026-0042 and it was paid on Monday by bank transfer. The reference on the "
    "statement reads ACME-0042. Remember to attach the receipt to the expense report before the end of the month, "
    "and send a copy to the accountant together with the quarterly summary and the signed contract of March.";

TEST_F(EvidenceCardTest, ShowsOnlyTheLinesItHasText) {
    struct Case {
        const char* what;
        std::string title;
        std::string summary;
        bool titleLine;
        bool summaryLine;
    };
    const Case cases[] = {
        {"title and summary", "Invoices", "Invoice 42 was paid", true, true},
        {"no window title", "", "Invoice 42 was paid", false, true},
        {"no summary", "Invoices", "", true, false},
        {"neither", "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<EvidenceCard> shown(card(evidence(1, c.title, c.summary), false));
        // A null pointer means the card made no widget for that line.
        EXPECT_EQ(shown->titleText() != nullptr, c.titleLine);
        EXPECT_EQ(shown->summaryText() != nullptr, c.summaryLine);
        // The row of the badge, the thumbnail and the text always fits the thumbnail.
        EXPECT_GE(shown->height(), EvidenceCard::thumbnailSize.height() + 2 * EvidenceCard::padding);
    }
}

TEST_F(EvidenceCardTest, ALongTitleIsShortenedInItsMiddleAndTheSummaryAfterThreeLines) {
    std::unique_ptr<EvidenceCard> shown(card(evidence(1, longTitle, longSummary), false));
    shown->show();
    // Processing events lets showing and layout take effect, so the widths measured below are
    // final.
    QApplication::processEvents();

    const ClampedText* title = shown->titleText();
    const QStringList titleLines = title->lines(title->width());
    ASSERT_EQ(titleLines.size(), 1);
    const QString line = titleLines[0];
    // 0x2026 is the horizontal ellipsis character.
    const qsizetype ellipsis = line.indexOf(QChar(0x2026));
    // An ellipsis that is neither first nor last, with the title's start before it and the title's
    // end after it, shows the title was shortened in its middle.
    ASSERT_GT(ellipsis, 0) << line.toStdString();
    EXPECT_LT(ellipsis, line.size() - 1);
    EXPECT_TRUE(QString::fromStdString(longTitle).startsWith(line.left(ellipsis)));
    EXPECT_TRUE(QString::fromStdString(longTitle).endsWith(line.mid(ellipsis + 1)));
    // The clamped title is one line spacing tall, rounded up to a whole pixel.
    EXPECT_EQ(title->height(), std::ceil(QFontMetricsF(title->font()).lineSpacing()));

    const ClampedText* summary = shown->summaryText();
    const QStringList summaryLines = summary->lines(summary->width());
    ASSERT_EQ(summaryLines.size(), 3);
    EXPECT_TRUE(summaryLines[2].endsWith(QChar(0x2026))) << summaryLines[2].toStdString();
    // Rounding comes after multiplying: a spacing of 17.5 gives ceil(52.5) = 53, not 3 × 18 = 54.
    EXPECT_EQ(summary->height(), std::ceil(3 * QFontMetricsF(summary->font()).lineSpacing()));

    // A summary that fits is shown whole, on as few lines as it needs.
    std::unique_ptr<EvidenceCard> brief(card(evidence(2, "Invoices", "Invoice 42 was paid"), false));
    EXPECT_EQ(brief->summaryText()->lines(600), QStringList{QStringLiteral("Invoice 42 was paid")});
}

// The passage reads as running text: lines joined with spaces, and a passage cut inside a word
// of the screenshot's text starting at the next whole word.
TEST_F(EvidenceCardTest, ThePassageJoinsItsLinesAndStartsAtAWord) {
    struct Case {
        const char* name;
        std::string text;     // the screenshot's recognised text
        std::string summary;  // the passage found in it
        const char* shown;
    };
    const std::string screen = "Files\nNotebook\nActivities\r\nRecent documents\nInvoice 2026-114";
    for (const Case& c : {
             // "…tebook" is the tail of "Notebook" in the recognised text, so that half-word is
             // dropped and the passage starts at "Activities"; the CRLF and LF breaks both become
             // one space.
             Case{"cutInAWord", screen, "\u2026tebook\nActivities\r\nRecent\u2026", "\u2026Activities Recent\u2026"},
             Case{"cutBeforeAWord", screen, "\u2026Notebook\nActivities\u2026", "\u2026Notebook Activities\u2026"},
             Case{"whole", screen, screen, "Files Notebook Activities Recent documents Invoice 2026-114"},
             Case{"oneCutWordAlone", screen, "\u2026tebook\u2026", "\u2026tebook\u2026"},
             Case{"notInTheText", "other words", "\u2026tebook\nActivities", "\u2026tebook Activities"},
             Case{"cutAfterADigit", "INV-2026-0042 paid", "\u2026026-0042 paid", "\u2026paid"},
         }) {
        SCOPED_TRACE(c.name);
        Evidence item = evidence(1, "Files", c.summary);
        // Set after evidence(), which leaves the recognised text empty.
        item.memory.text = c.text;
        EXPECT_EQ(EvidenceCard::passage(item), QString::fromUtf8(c.shown));
        std::unique_ptr<EvidenceCard> shown(card(item, false));
        // Both the static passage() and the card's summary line must give the same text.
        EXPECT_EQ(shown->summaryText()->text(), QString::fromUtf8(c.shown));
    }
}

TEST_F(EvidenceCardTest, TheCitedLookAndTheHoverFillShowOnTheCard) {
    std::unique_ptr<EvidenceCard> shown(card(evidence(2, "Invoices", "Invoice 42 was paid"), false));
    shown->show();
    QApplication::processEvents();
    // Coordinates are doubled to match a picture rendered at twice the widget's size.
    const auto badgeCentre = [&](const QImage& image) { return image.pixelColor(shown->badgeRect().center() * 2); };
    // Just inside the edge, away from the corners: where the border lies.
    const QPoint edge(shown->width() / 2, 0);
    // Adding one row moves the sample just inside the card's top edge at y = 0.
    const auto at = [&](const QImage& image, QPoint point) { return image.pixelColor(point * 2 + QPoint(0, 1)); };

    // Shown, the card may find the pointer over it already.
    testing::unhover(shown.get());
    const QImage plain = Snapshot::render(shown.get());
    shown->setCited(true);
    const QImage cited = Snapshot::render(shown.get());
    EXPECT_NE(badgeCentre(plain), badgeCentre(cited));
    // Marking the card cited must change both the badge and the border.
    EXPECT_NE(at(plain, edge), at(cited, edge));
    shown->setCited(false);

    // Twenty pixels in from the right, at half height: a point of the card's fill with no text
    // over it.
    const QPoint blank(shown->width() - 20, shown->height() / 2);
    testing::hover(shown.get());
    EXPECT_TRUE(shown->isHovering());
    const QImage hovered = Snapshot::render(shown.get());
    EXPECT_NE(at(plain, blank), at(hovered, blank));
    testing::unhover(shown.get());
    EXPECT_FALSE(shown->isHovering());
    // Once the pointer leaves, the fill goes back to exactly its plain colour.
    EXPECT_EQ(at(plain, blank), at(Snapshot::render(shown.get()), blank));
}

TEST_F(EvidenceCardTest, ReadsAsItsSourceNumberApplicationAndTime) {
    std::unique_ptr<EvidenceCard> shown(card(evidence(3, "Invoices", ""), false));
    EXPECT_EQ(shown->accessibleName(), QStringLiteral("Source 3: Firefox at Mar 5, 2026, 9:14\u202FAM"));
    EXPECT_EQ(shown->toolTip(), QStringLiteral("Open this screenshot"));
}

// Stacks three cards in a column for one picture: a long title and summary, a cited card with no
// title, and a hovered card with no summary.
TEST_F(EvidenceCardTest, Looks) {
    QWidget column;
    auto* rows = new QVBoxLayout(&column);
    rows->setContentsMargins(26, 20, 26, 20);
    rows->setSpacing(20);
    rows->addWidget(new EvidenceCard(evidence(1, longTitle, longSummary), false, std::nullopt, std::nullopt, [] {}));
    rows->addWidget(new EvidenceCard(evidence(2, "", "Invoice 42 was paid on Monday [cited]"), true, std::nullopt,
                                     std::nullopt, [] {}));
    auto* hovered = new EvidenceCard(evidence(12, "Invoices — hovered, no summary", ""), false, std::nullopt,
                                     std::nullopt, [] {});
    rows->addWidget(hovered);
    // Sizing by heightForWidth gives the column room for every card's wrapped lines at 620 pixels.
    column.resize(620, column.heightForWidth(620));
    column.show();
    QApplication::processEvents();
    // Hovering comes after the column is shown and its events are processed, so the hover fill is
    // in the picture.
    testing::hover(hovered);
    testing::snapshot(&column, "evidence_cards");
}

}  // namespace
}  // namespace quillory
