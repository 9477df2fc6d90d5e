// The answer's citations as links: what a reader sees and which runs link where.
#include "app/look/palette.h"
#include "app/views/ask/ask_view.h"
#include "support/view_harness.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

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

// The rich text as Qt reads it: its plain text and its links with their looks.
struct Read {
    QString plain;
    std::vector<Link> links;
    std::vector<QTextCharFormat> linkFormats;
};

Read read(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    Read result{document.toPlainText(), {}, {}};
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
        const Read shown = read(AskView::cited(c.answer, c.entries));
        EXPECT_EQ(shown.plain, c.plain);
        EXPECT_EQ(shown.links, c.links);
    }
}

TEST_F(CitationsTest, LinksAreAccentColouredWithoutUnderlineInEitherAppearance) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        Look::setAppearance(appearance);
        const Read shown = read(AskView::cited(QStringLiteral("See [1]."), {1}));
        ASSERT_EQ(shown.linkFormats.size(), 1u);
        EXPECT_EQ(shown.linkFormats[0].foreground().color(), Palette::accent());
        EXPECT_FALSE(shown.linkFormats[0].fontUnderline());
        EXPECT_EQ(shown.linkFormats[0].underlineStyle(), QTextCharFormat::NoUnderline);
    }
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
        EXPECT_EQ(AskView::cited(answer), numbers);
    }
}

TEST_F(CitationsTest, TheEvidenceLinkIsTheLensesOwnScheme) {
    EXPECT_EQ(AskView::evidenceLink(3), QStringLiteral("quillory-evidence://evidence/3"));
    EXPECT_EQ(AskView::evidenceLink(10), QStringLiteral("quillory-evidence://evidence/10"));
}

}  // namespace
}  // namespace quillory
