// The recognised-text pane: the text with the search's words marked, its empty form, copying
// the text, and the page links it may open.
#include "app/views/workspace/viewer/page_link.h"
#include "app/views/workspace/viewer/recognized_text_pane.h"
#include "viewer_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QtTest/QTest>

namespace quillory {
namespace {

using testing::ViewerTest;

// Turns each highlighted range back into the word it covers. begin and end are QString positions,
// with end exclusive, so text.mid reads the marked word.
QStringList marked(const QString& text, const QString& query) {
    QStringList words;
    for (const TextRange& range : RecognizedTextPane::highlighted(text, query)) {
        words << text.mid(qsizetype(range.begin), qsizetype(range.end - range.begin));
    }
    return words;
}

// A word is marked when it begins with a term: "report" marks "report" and "reporting" but not
// "Quarterly". Matching folds case and accents: "wor" marks "wörds", and "strasse" marks "Straße".
// The emoji before "invoice" must not shift its range, and an empty search marks nothing.
TEST(RecognizedText, MarksWholeWordsThatBeginWithTheSearchesTerms) {
    EXPECT_EQ(marked(QStringLiteral("Quarterly report, reporting"), QStringLiteral("report")),
              (QStringList{QStringLiteral("report"), QStringLiteral("reporting")}));
    EXPECT_EQ(marked(QStringLiteral("Ünïcode wörds — Straße"), QStringLiteral("strasse wor")),
              (QStringList{QStringLiteral("wörds"), QStringLiteral("Straße")}));
    EXPECT_EQ(marked(QStringLiteral("Emoji 🙂 then invoice"), QStringLiteral("invoice")), (QStringList{QStringLiteral("invoice")}));
    EXPECT_TRUE(marked(QStringLiteral("anything"), QString()).isEmpty());
}

TEST_F(ViewerTest, TheTextIsMarkedForTheSearchAndCopiedWhole) {
    RecognizedTextPane* text = pane().textPane();
    const Memory memory = *model().selected();
    EXPECT_EQ(text->bodyText(), QString::fromStdString(memory.text));
    EXPECT_TRUE(text->highlights().empty());

    model().setQuery(QStringLiteral("sample"));
    // Advancing the demo clock by 0.18 s lets the new query take effect before the highlights are
    // read.
    demo_.advance(0.18);
    ASSERT_FALSE(text->highlights().empty());
    // The first mark starts where "sample" first occurs in the memory's text.
    EXPECT_EQ(text->highlights().front().begin, QString::fromStdString(memory.text).indexOf(QStringLiteral("sample")));

    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is seeded first, so the check proves that the click replaced it with the whole
    // text.
    clipboard->setText(QStringLiteral("before"));
    EXPECT_TRUE(text->copyButton()->isEnabled());
    EXPECT_EQ(text->copyButton()->toolTip(), QStringLiteral("Copy every word Quillory read from this screenshot"));
    QTest::mouseClick(text->copyButton(), Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), QString::fromStdString(memory.text));
}

TEST_F(ViewerTest, AScreenshotWithoutTextSaysSoAndHasNothingToCopy) {
    Memory memory = *model().selected();
    memory.text.clear();
    // The pane is given a copy of the selected memory with its text cleared; the model's own
    // memory is left as it was.
    pane().textPane()->setMemory(memory);
    EXPECT_EQ(pane().textPane()->bodyText(), QStringLiteral("No readable text was found in this screenshot."));
    EXPECT_FALSE(pane().textPane()->copyButton()->isEnabled());
}

struct Address {
    const char* link;
    bool offered;
};

TEST(PageLink, OffersWebAddressesAlone) {
    // Only http and https addresses with a host are offered, with the scheme in any case. Empty
    // text, a bare host, a scheme with no host, and every other scheme are refused.
    const Address cases[] = {
        {"https://example.com/a?b=c#d", true},
        {"http://localhost:8080/", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"", false},
        {"example.com", false},
        {"https://", false},
        {"file:///home/owner/.ssh/id_ed25519", false},
        {"javascript:alert(document.cookie)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"smb://server/share", false},
        {"mailto:someone@example.com", false},
    };
    for (const Address& address : cases) {
        SCOPED_TRACE(address.link);
        EXPECT_EQ(PageLink::url(address.link).has_value(), address.offered);
    }
}

}  // namespace
}  // namespace quillory
