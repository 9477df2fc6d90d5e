// A long answer as assistive technologies read it: one text, the answer as it was written,
// however its paragraphs are split to be laid out a piece at a time.
#include "app/views/ask/answer_text.h"
#include "support/qt_print.h"
#include "support/view_harness.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <vector>

namespace quillory {
namespace {

class AnswerAccessibilityTest : public testing::ViewTest {};

// A short paragraph, a long one of words, a long line without spaces and a citation at the end.
QString longAnswer() {
    QString words;
    for (int i = 0; words.size() < 10'000; ++i) words += QStringLiteral("w%1 ").arg(i);
    QString unbroken;
    for (int i = 0; unbroken.size() < 10'000; ++i) unbroken += QStringLiteral("N%1").arg(i);
    return QStringLiteral("You decided to review the timeline next [1].\n\n") + words + QStringLiteral("\n") + unbroken +
           QStringLiteral("\n\nThe end [2].");
}

// The visual lines of the text as laid out, in document positions.
int laidOutLines(const AnswerText& text) {
    int lines = 0;
    for (QTextBlock block = text.document()->begin(); block.isValid(); block = block.next()) {
        lines += block.layout()->lineCount();
    }
    return lines;
}

TEST_F(AnswerAccessibilityTest, ALongAnswerReadsAsOneTextWithoutItsSplits) {
    QWidget window;
    window.resize(520, 200);
    AnswerText text(&window);
    text.resize(500, 100);
    window.show();
    const QString answer = longAnswer();
    for (qsizetype end = 700; end < answer.size(); end += 700) text.follow(answer.left(end), 1, {1, 2}, false);
    text.follow(answer, 1, {1, 2}, true);
    ASSERT_GT(text.document()->blockCount(), answer.count(u'\n') + 1) << "no paragraph was split";

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&text);
    ASSERT_NE(accessible, nullptr);
    QAccessibleTextInterface* read = accessible->textInterface();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->characterCount(), answer.size());
    EXPECT_EQ(read->text(0, read->characterCount()), answer);
    EXPECT_EQ(accessible->text(QAccessible::Value), answer);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Answer"));

    // Read line by line, as a screen reader does: each line starts where the one before ended,
    // only a paragraph's last line ends in a line break, and the lines are the ones laid out.
    std::vector<QString> lines;
    int offset = 0;
    while (offset < read->characterCount()) {
        int start = -1;
        int end = -1;
        const QString line = read->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
        ASSERT_EQ(start, offset) << lines.size();
        ASSERT_GT(end, start) << lines.size();
        EXPECT_EQ(line, answer.mid(start, end - start));
        EXPECT_FALSE(line.chopped(1).contains(u'\n')) << line.toStdString();
        lines.push_back(line);
        offset = end;
    }
    EXPECT_EQ(static_cast<int>(lines.size()), laidOutLines(text));
    int start = -1;
    int end = -1;
    EXPECT_EQ(read->textAtOffset(answer.size() - 3, QAccessible::LineBoundary, &start, &end), lines.back());
    EXPECT_EQ(read->textBeforeOffset(answer.size() - 3, QAccessible::LineBoundary, &start, &end),
              lines[lines.size() - 2]);
    EXPECT_EQ(read->textAfterOffset(0, QAccessible::LineBoundary, &start, &end), lines[1]);
    EXPECT_EQ(read->textAtOffset(answer.indexOf(QStringLiteral("w700 ")), QAccessible::WordBoundary, &start, &end),
              QStringLiteral("w700"));

    // Each character is where it is drawn, also at the start and end of every split.
    qsizetype shownStart = 0;
    for (QTextBlock block = text.document()->begin().next(); block.isValid(); block = block.next()) {
        if (block.text().isEmpty()) continue;
        // Every few characters of the answer are its only ones.
        shownStart = answer.indexOf(block.text().left(16), shownStart);
        ASSERT_GE(shownStart, 0);
        for (const int at : {int(shownStart) - 1, int(shownStart), int(shownStart) + 1}) {
            const QRect box = read->characterRect(at);
            ASSERT_FALSE(box.isEmpty()) << at;
            // A line break is drawn as no character.
            if (answer.at(at) == u'\n') continue;
            EXPECT_EQ(read->offsetAtPoint(box.center()), at) << answer.mid(at, 1).toStdString();
        }
    }

    // The caret and a selection made over the bus are where it says, and copy what it says.
    const int from = answer.indexOf(QStringLiteral("N800"));
    const int to = answer.indexOf(QStringLiteral("The end"));
    read->setSelection(0, from, to);
    int selectedFrom = -1;
    int selectedTo = -1;
    read->selection(0, &selectedFrom, &selectedTo);
    EXPECT_EQ(selectedFrom, from);
    EXPECT_EQ(selectedTo, to);
    text.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), answer.mid(from, to - from));
    read->setCursorPosition(to);
    EXPECT_EQ(read->cursorPosition(), to);
    EXPECT_EQ(read->selectionCount(), 0);
}

}  // namespace
}  // namespace quillory
