// The passage of a result row and the marking of the words that match a search.
#include "app/views/workspace/results/search_snippet.h"

#include <gtest/gtest.h>

#include <QString>

namespace quillory {
namespace {

QString repeated(const QString& piece, int times) { return piece.repeated(times); }

const QString ellipsis = QStringLiteral("…");

TEST(SearchSnippet, ThePassageAroundTheFirstWordOfTheQuery) {
    // "Report" starts at character 100: nine-letter words and spaces before it, after it.
    const QString before = repeated(QStringLiteral("aaaaaaaaa "), 10);
    const QString after = QStringLiteral(" ") + repeated(QStringLiteral("bbbbbbbbb "), 19);
    // 35 characters back from 100 is 65, inside the seventh word (60 to 68), so the passage begins
    // at the next word, 70, keeping three words before "Report". After it, the cut also falls on a
    // space and keeps thirteen words.
    const QString report = before + QStringLiteral("Report") + after;

    // Fifty x's, the match, then 200 y's: with no space to cut at, exactly 35 characters before
    // and 140 after the match stay, each side marked with an ellipsis.
    const QString unspaced = repeated(QStringLiteral("x"), 50) + QStringLiteral("report") + repeated(QStringLiteral("y"), 200);
    // A family emoji is one character of eight UTF-16 units.
    const QString family = QStringLiteral("👨‍👩‍👧");
    // An accent with no precomposed form stays a second code point of the same character.
    const QString circled = QStringLiteral("cafe\u20DD ") + repeated(QStringLiteral("z"), 60) + QStringLiteral(" CAFE end");

    struct Case {
        const char* name;
        QString text;
        QString query;
        QString passage;
    };
    // In the circled case, the first "cafe" ends inside a character that carries the combining
    // circle, so it is not matched. The match is "CAFE" at 67, and the only space between 32 and
    // it is the one just before, so the passage starts at the match.
    const Case cases[] = {
        {"cut at the first space after 35 before and the last within 140 after", report, QStringLiteral("report"),
         ellipsis + repeated(QStringLiteral("aaaaaaaaa "), 3) + QStringLiteral("Report ") +
             repeated(QStringLiteral("bbbbbbbbb "), 12) + QStringLiteral("bbbbbbbbb") + ellipsis},
        {"a near start and end keep the text's own ends", QStringLiteral("short intro Report and more"), QStringLiteral("report"),
         QStringLiteral("short intro Report and more")},
        {"without spaces the cut is exact", unspaced, QStringLiteral("report"),
         ellipsis + repeated(QStringLiteral("x"), 35) + QStringLiteral("report") + repeated(QStringLiteral("y"), 140) + ellipsis},
        {"characters, not code units", repeated(family, 50) + QStringLiteral("report"), QStringLiteral("report"),
         ellipsis + repeated(family, 35) + QStringLiteral("report")},
        {"the first letter-or-digit piece of the query", unspaced, QStringLiteral("  «report» quarterly"),
         ellipsis + repeated(QStringLiteral("x"), 35) + QStringLiteral("report") + repeated(QStringLiteral("y"), 140) + ellipsis},
        {"case ignored, accents kept, whole characters only", circled, QStringLiteral("cafe"), ellipsis + QStringLiteral("CAFE end")},
        {"an occurrence inside a longer word counts",
         repeated(QStringLiteral("w "), 40) + QStringLiteral("import goods") + repeated(QStringLiteral(" v"), 100), QStringLiteral("port"),
         ellipsis + repeated(QStringLiteral("w "), 16) + QStringLiteral("import goods") + repeated(QStringLiteral(" v"), 66) + ellipsis},
        {"no occurrence shows the whole text", QStringLiteral("nothing to see here"), QStringLiteral("report"),
         QStringLiteral("nothing to see here")},
        {"a query without letters is searched as typed", QStringLiteral("wait... what"), QStringLiteral("..."),
         QStringLiteral("wait... what")},
        {"line feeds show as spaces", QStringLiteral("first\nsecond\r\nthird report"), QStringLiteral("report"),
         QStringLiteral("first second third report")},
        {"an empty text", QString(), QStringLiteral("report"), QStringLiteral("No recognized text")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the passage's text is compared here; its marks are checked in the next tests.
        EXPECT_EQ(SearchSnippet::passage(c.text, c.query).text, c.passage);
    }
}

TEST(SearchSnippet, ThePassageMarksWholeWordsThatBeginWithATerm) {
    // Marks span the whole word, as "Reports" from 0 to 7, and a word that only contains the term,
    // as "misreport", gets none.
    const TintedText passage =
        SearchSnippet::passage(QStringLiteral("Reports and the REPORT; misreport not"), QStringLiteral("report"));
    ASSERT_EQ(passage.text, QStringLiteral("Reports and the REPORT; misreport not"));
    EXPECT_EQ(passage.tinted, (std::vector<TextRange>{{0, 7}, {16, 22}}));

    // The window is placed around "import" while only words beginning with "port" are marked.
    const TintedText inside = SearchSnippet::passage(QStringLiteral("import the port"), QStringLiteral("port"));
    EXPECT_EQ(inside.tinted, (std::vector<TextRange>{{11, 15}}));

    // An empty text gets the placeholder passage, and nothing in it is marked.
    EXPECT_TRUE(SearchSnippet::passage(QString(), QStringLiteral("report")).tinted.empty());
}

TEST(SearchSnippet, MarksAreUtf16RangesIgnoringCaseAndAccents) {
    struct Case {
        const char* name;
        QString text;
        QString query;
        std::vector<TextRange> tinted;
    };
    // The emoji is two UTF-16 units, so after it and the space, "report" starts at 3. Terms are
    // marked in text order whatever their order in the query, and "quarter" marks the whole of
    // "quarterly".
    const Case cases[] = {
        {"after an emoji", QStringLiteral("😀 report"), QStringLiteral("report"), {{3, 9}}},
        {"accents and case", QStringLiteral("Café menu"), QStringLiteral("cafe"), {{0, 4}}},
        {"every term", QStringLiteral("quarterly report"), QStringLiteral("report quarter"), {{0, 9}, {10, 16}}},
        {"an empty query marks nothing", QStringLiteral("report"), QString(), {}},
        {"punctuation marks nothing", QStringLiteral("wait... what"), QStringLiteral("..."), {}},
    };
    // An empty query and one of punctuation alone have no letter-or-digit term, so nothing is
    // marked, though passage() still searches punctuation as typed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SearchSnippet::highlighted(c.text, c.query).tinted, c.tinted);
    }
}

}  // namespace
}  // namespace quillory
