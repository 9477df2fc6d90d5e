// The answer's citations as links: what a reader sees and which runs link where, for an answer
// shown whole and for one that comes in piece by piece.
#include "app/look/palette.h"
#include "app/views/ask/answer_text.h"
#include "app/views/ask/ask_view.h"
#include "core/retrieval/ask_context.h"
#include "support/qt_print.h"
#include "support/view_harness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <random>
#include <utility>
#include <vector>

namespace quillory {
namespace {

class CitationsTest : public testing::ViewTest {};

struct Link {
    QString text;
    QString href;
    bool operator==(const Link&) const = default;
};

// The answer as shown: its plain text and its links with their looks.
struct Read {
    QString plain;
    std::vector<Link> links;
    std::vector<QTextCharFormat> linkFormats;
    std::set<std::int64_t> cited;
};

Read read(const AnswerText& text) {
    const QTextDocument& document = *text.document();
    Read result{text.shownText(), {}, {}, text.citedNumbers()};
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty()) continue;
            result.links.push_back({fragment.text(), format.anchorHref()});
            result.linkFormats.push_back(format);
        }
    }
    return result;
}

// `answer` shown whole.
Read shown(const QString& answer, const std::set<std::int64_t>& entries) {
    QWidget window;
    AnswerText text(&window);
    text.resize(300, 100);
    text.follow(answer, 1, entries, true);
    return read(text);
}

// `answer` shown as it comes in, in the pieces that end at `cuts`, then complete.
Read shownInPieces(const QString& answer, const std::set<std::int64_t>& entries, const std::vector<qsizetype>& cuts) {
    QWidget window;
    AnswerText text(&window);
    text.resize(300, 100);
    for (const qsizetype cut : cuts) text.follow(answer.left(cut), 1, entries, false);
    text.follow(answer, 1, entries, true);
    return read(text);
}

TEST_F(CitationsTest, OnlyCitationsOfShownEvidenceBecomeLinks) {
    struct Case {
        const char* what;
        QString answer;
        std::set<std::int64_t> entries;
        QString plain;
        std::vector<Link> links;
    };
    const QString prefix = QStringLiteral("quillory-evidence://evidence/");
    const Case cases[] = {
        {"a number outside the evidence stays text", "Paid on Monday [2], see also [12].", {1, 2, 3},
         "Paid on Monday [2], see also [12].", {{"[2]", prefix + "2"}}},
        {"a leading zero is dropped from the link", "It was invoice 42 [02].", {2}, "It was invoice 42 [2].",
         {{"[2]", prefix + "2"}}},
        {"an answer without citations is unchanged", "Nothing more to say.", {1}, "Nothing more to say.", {}},
        {"no evidence, no links", "[1] and [2]", {}, "[1] and [2]", {}},
        {"markup in the answer is text", "<b>bold</b> & <a href=\"https://x.test\">x</a> [1]", {1},
         "<b>bold</b> & <a href=\"https://x.test\">x</a> [1]", {{"[1]", prefix + "1"}}},
        {"line breaks and runs of spaces are kept", "First line\nsecond  line [1]", {1}, "First line\nsecond  line [1]",
         {{"[1]", prefix + "1"}}},
        {"characters beyond the basic plane before a citation", QString::fromUtf8("\xF0\x9F\x93\x84 filed [3][1]"), {1, 3},
         QString::fromUtf8("\xF0\x9F\x93\x84 filed [3][1]"), {{"[3]", prefix + "3"}, {"[1]", prefix + "1"}}},
        {"a bracket that opens twice cites nothing", "[[1] and [x]", {1}, "[[1] and [x]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read whole = shown(c.answer, c.entries);
        EXPECT_EQ(whole.plain, c.plain);
        EXPECT_EQ(whole.links, c.links);
    }
}

TEST_F(CitationsTest, LinksAreAccentColouredWithoutUnderlineInEitherAppearance) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        Look::setAppearance(appearance);
        const Read whole = shown(QStringLiteral("See [1]."), {1});
        ASSERT_EQ(whole.linkFormats.size(), 1u);
        EXPECT_EQ(whole.linkFormats[0].foreground().color(), Palette::accent());
        EXPECT_FALSE(whole.linkFormats[0].fontUnderline());
        EXPECT_EQ(whole.linkFormats[0].underlineStyle(), QTextCharFormat::NoUnderline);
    }
    // An answer on screen when the appearance changes takes the new accent.
    Look::setAppearance(Appearance::light);
    QWidget window;
    AnswerText text(&window);
    text.follow(QStringLiteral("See [1]."), 1, {1}, true);
    Look::setAppearance(Appearance::dark);
    EXPECT_EQ(read(text).linkFormats.at(0).foreground().color(), Palette::accent());
}

TEST_F(CitationsTest, CitedNumbersAreEveryCitationWhetherItNamesEvidenceOrNot) {
    const std::pair<QString, std::set<std::int64_t>> cases[] = {
        {"Paid [2], filed [12], paid again [2].", {2, 12}},
        {"[02] and [7]", {2, 7}},
        {"[x], [123], [] and [1 ]", {}},
        {"", {}},
    };
    for (const auto& [answer, numbers] : cases) {
        SCOPED_TRACE(answer.toStdString());
        EXPECT_EQ(shown(answer, {}).cited, numbers);
    }
}

// Whatever the pieces an answer comes in, it ends up shown as it is shown whole, with the
// citations the core finds in it; while it comes in, no link is made of half a citation.
TEST_F(CitationsTest, AnAnswerShownPieceByPieceEndsUpAsItIsShownWhole) {
    const std::set<std::int64_t> entries{1, 2, 3, 12};
    const QString answers[] = {
        QStringLiteral("Paid [1], filed [12] and [2]; not [x] or [123]."),
        QStringLiteral("[[1] and [x] [3]]\n\nsecond paragraph [02]\r\nthird [3]"),
        QString::fromUtf8("combining [\u03011] [1\u0301] [1]\u0301 and [2]"),
        QString::fromUtf8("\xF0\x9F\x93\x84[3]\xF0\x9F\x93\x84 [1][2][3] end ["),
        QStringLiteral("[1"),
    };
    for (const QString& answer : answers) {
        SCOPED_TRACE(answer.toStdString());
        const Read whole = shown(answer, entries);
        std::set<std::int64_t> core;
        for (const auto& citation : AskContext::citations(answer.toStdString())) core.insert(citation.number);
        EXPECT_EQ(whole.cited, core);
        for (qsizetype cut = 1; cut < answer.size(); ++cut) {
            if (answer.at(cut).isLowSurrogate()) continue;
            SCOPED_TRACE(cut);
            const Read pieces = shownInPieces(answer, entries, {cut});
            EXPECT_EQ(pieces.plain, whole.plain);
            EXPECT_EQ(pieces.links, whole.links);
            EXPECT_EQ(pieces.cited, whole.cited);
        }
        std::vector<qsizetype> everyCharacter;
        for (qsizetype cut = 1; cut < answer.size(); ++cut) {
            if (!answer.at(cut).isLowSurrogate()) everyCharacter.push_back(cut);
        }
        const Read characters = shownInPieces(answer, entries, everyCharacter);
        EXPECT_EQ(characters.plain, whole.plain);
        EXPECT_EQ(characters.links, whole.links);
    }
}

// Showing a piece changes the end of the text only: what was shown stays as it was.
TEST_F(CitationsTest, ShowingAPieceChangesOnlyTheEndOfTheText) {
    QWidget window;
    AnswerText text(&window);
    text.resize(500, 100);
    window.show();
    std::mt19937 random(84);
    QString answer;
    int earliest = 0;  // where the last change may begin
    bool changedEarlier = false;
    bool split = false;
    QObject::connect(text.document(), &QTextDocument::contentsChange, [&](int position, int, int) {
        changedEarlier |= position < earliest;
    });
    for (int piece = 0; piece < 400; ++piece) {
        const int length = text.document()->characterCount() - 1;
        // A split goes back to the start of the last line, never further than a block's length.
        earliest = std::max(0, length - AnswerText::splitLength - 8);
        for (int word = 0; word < 20; ++word) {
            answer += QStringLiteral("word%1 ").arg(random() % 1000);
            if (random() % 40 == 0) answer += QStringLiteral("[%1] ").arg(random() % 4);
            if (random() % 80 == 0) answer += u'\n';
        }
        text.follow(answer, 1, {1, 2}, false);
        split |= text.document()->blockCount() > answer.count(u'\n') + 1;
    }
    EXPECT_FALSE(changedEarlier);
    EXPECT_TRUE(split) << "no paragraph grew long enough to be split";
    // Nothing comes in selected, and a copy of all of it leaves the splits out.
    EXPECT_FALSE(text.textCursor().hasSelection());
    text.selectAll();
    text.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), answer);
    text.setTextCursor(QTextCursor(text.document()));
    text.follow(answer, 1, {1, 2}, true);
    EXPECT_EQ(text.shownText(), answer);
    // Split where its lines break, a paragraph looks as it does whole, at this width and at
    // another.
    for (const int width : {500, 380}) {
        text.resize(width, 100);
        QTextDocument whole;
        whole.setDefaultFont(text.font());
        whole.setDocumentMargin(0);
        whole.setTextWidth(width);
        QTextOption wrapping = whole.defaultTextOption();
        wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        whole.setDefaultTextOption(wrapping);
        QTextCursor(&whole).insertText(text.shownText());
        QTextBlockFormat spacing;
        spacing.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
        QTextCursor all(&whole);
        all.select(QTextCursor::Document);
        all.mergeBlockFormat(spacing);
        EXPECT_EQ(text.document()->size().height(), whole.size().height()) << width;
    }
}

TEST_F(CitationsTest, TheEvidenceLinkIsTheLensesOwnScheme) {
    EXPECT_EQ(AskView::evidenceLink(3), QStringLiteral("quillory-evidence://evidence/3"));
    EXPECT_EQ(AskView::evidenceLink(10), QStringLiteral("quillory-evidence://evidence/10"));
}

}  // namespace
}  // namespace quillory
