// Where a result row's passage breaks into lines.
#include "app/look/fonts.h"
#include "app/views/workspace/results/passage_lines.h"
#include "support/view_harness.h"

#include <QFontMetricsF>

namespace quillory {
namespace {

// Breaks passages in a 10-point monospaced font, so every character has the advance of 'a' and
// widths count in characters. Members are initialised in declaration order, so the font exists
// before the breaker and the metrics are built from it.
class PassageLinesTest : public testing::ViewTest {
protected:
    const QFont font = Fonts::monospaced(10);
    const PassageLines breaker{font};
    const QFontMetricsF metrics{font};
    // Ten characters of the monospaced font fit a line, not eleven.
    const qreal width = 10.5 * metrics.horizontalAdvance(QLatin1Char('a'));
};

TEST_F(PassageLinesTest, WordsWrapAtSpacesAndLongWordsAnywhere) {
    struct Case {
        const char* name;
        QString text;
        int most;
        std::vector<int> starts;
        bool more;
        // Where the text goes on after the lines.
        int next;
    };
    // Traced for "aaaa bbbb cccc" with three lines: "aaaa bbbb" is nine characters and fits.
    // Adding " cccc" would make fourteen, so the second line starts at 10, just after the space,
    // and next is the text's length, 14. With one line allowed, next stops at that same 10 and
    // more is set.
    const Case cases[] = {
        {"a short text", QStringLiteral("abc def"), 3, {0}, false, 7},
        {"a word that does not fit goes to the next line", QStringLiteral("aaaa bbbb cccc"), 3, {0, 10}, false, 14},
        {"spaces hang at the end of a line", QStringLiteral("aaaaaaaaaa    bb"), 3, {0, 14}, false, 16},
        {"a long word is cut between characters", QStringLiteral("abcdefghijklmnopqrstuvwxy"), 3, {0, 10, 20}, false, 25},
        {"the rest goes on from the word that did not fit", QStringLiteral("aaaa bbbb cccc"), 1, {0}, true, 10},
        {"no more lines than asked, and the rest is noted", QStringLiteral("abcdefghijklmnopqrstuvwxy"), 2, {0, 10}, true, 20},
        {"an accent stays with its letter", QStringLiteral("aaaaaaaaae\u0301 bb"), 3, {0, 12}, false, 14},
        {"nothing at all", QString(), 3, {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PassageLines::Lines lines = breaker.breaks(c.text, width, c.most);
        EXPECT_EQ(lines.starts, c.starts);
        EXPECT_EQ(lines.more, c.more);
        EXPECT_EQ(lines.next, c.next);
    }
    // lineText gives a line without the space it ends on: "aaaa bbbb" runs from start 0 up to the
    // next start, 10, a span that holds the space at 9.
    const QString text = QStringLiteral("aaaa bbbb cccc");
    const PassageLines::Lines lines = breaker.breaks(text, width, 3);
    EXPECT_EQ(PassageLines::lineText(text, lines, 0), QStringLiteral("aaaa bbbb"));
    EXPECT_EQ(PassageLines::lineText(text, lines, 1), QStringLiteral("cccc"));
}

TEST_F(PassageLinesTest, TheLastLineIsCutShortWithoutASpaceBetweenAWordAndTheEllipsis) {
    struct Case {
        const char* name;
        QString text;
        int most;
        QString cut;
    };
    // With one line of "aaaaaaaa bb cc", "aaaaaaaa bb" would be eleven characters, so the line is
    // "aaaaaaaa " and its hanging space is dropped before the ellipsis. After a full stop the
    // space is kept.
    const Case cases[] = {
        {"a word cut between characters", QStringLiteral("abcdefghijklmnopqrstuvwxy"), 1, QStringLiteral("abcdefghi…")},
        {"the ellipsis after a word that ends the line", QStringLiteral("aaaaaaaa bb cc"), 1, QStringLiteral("aaaaaaaa…")},
        {"a space after punctuation stays", QStringLiteral("aaaaaaa. bb cc"), 1, QStringLiteral("aaaaaaa. …")},
        {"the second line of a long text", QStringLiteral("aaaa bbbb ") + QStringLiteral("cccc ").repeated(400), 2,
         QStringLiteral("cccc cccc…")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PassageLines::Lines lines = breaker.breaks(c.text, width, c.most);
        // cutShort is only asked of lines that leave text over, so each case first checks that
        // more is set.
        ASSERT_TRUE(lines.more);
        EXPECT_EQ(PassageLines::cutShort(c.text, lines, metrics, width), c.cut);
    }
}

}  // namespace
}  // namespace quillory
