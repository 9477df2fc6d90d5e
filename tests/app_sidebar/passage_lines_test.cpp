// Where a result row's passage breaks into lines.
#include "app/look/fonts.h"
#include "app/views/passage_lines.h"
#include "support/view_harness.h"

#include <QFontMetricsF>

namespace quillory {
namespace {

class PassageLinesTest : public testing::ViewTest {};

TEST_F(PassageLinesTest, WordsWrapAtSpacesAndLongWordsAnywhere) {
    const QFont font = Fonts::monospaced(10);
    const PassageLines breaker(font);
    // Ten characters of the monospaced font fit a line, not eleven.
    const qreal width = 10.5 * QFontMetricsF(font).horizontalAdvance(QLatin1Char('a'));
    struct Case {
        const char* name;
        QString text;
        int most;
        std::vector<int> starts;
        bool more;
    };
    const Case cases[] = {
        {"a short text", QStringLiteral("abc def"), 3, {0}, false},
        {"a word that does not fit goes to the next line", QStringLiteral("aaaa bbbb cccc"), 3, {0, 10}, false},
        {"spaces hang at the end of a line", QStringLiteral("aaaaaaaaaa    bb"), 3, {0, 14}, false},
        {"a long word is cut between characters", QStringLiteral("abcdefghijklmnopqrstuvwxy"), 3, {0, 10, 20}, false},
        {"no more lines than asked, and the rest is noted", QStringLiteral("abcdefghijklmnopqrstuvwxy"), 2, {0, 10}, true},
        {"an accent stays with its letter", QStringLiteral("aaaaaaaaae\u0301 bb"), 3, {0, 12}, false},
        {"nothing at all", QString(), 3, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PassageLines::Lines lines = breaker.breaks(c.text, width, c.most);
        EXPECT_EQ(lines.starts, c.starts);
        EXPECT_EQ(lines.more, c.more);
    }
    const QString text = QStringLiteral("aaaa bbbb cccc");
    const PassageLines::Lines lines = breaker.breaks(text, width, 3);
    EXPECT_EQ(PassageLines::lineText(text, lines, 0), QStringLiteral("aaaa bbbb"));
    EXPECT_EQ(PassageLines::lineText(text, lines, 1), QStringLiteral("cccc"));
}

}  // namespace
}  // namespace quillory
