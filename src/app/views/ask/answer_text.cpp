#include "app/views/ask/answer_text.h"

#include "app/look/fonts.h"
#include "app/look/look.h"
#include "app/look/palette.h"
#include "app/views/ask/ask_view.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QMimeData>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillory {
namespace {

// Marks a block that continues the paragraph before it (a split of a long one).
constexpr int continuationProperty = QTextFormat::UserProperty + 1;

bool continues(const QTextBlock& block) { return block.blockFormat().boolProperty(continuationProperty); }

// Whether the character at `at` is a grapheme cluster of its own: a bracket that a combining
// mark follows is no bracket. Asked of a few characters around it, never of the whole answer.
bool standsAlone(const QString& text, qsizetype at) {
    const qsizetype from = std::max<qsizetype>(0, at - 2);
    const qsizetype to = std::min(text.size(), at + 3);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.constData() + from, to - from);
    graphemes.setPosition(at - from);
    if (!graphemes.isAtBoundary()) return false;
    graphemes.setPosition(at + 1 - from);
    return graphemes.isAtBoundary();
}

// The characters that start a new block when inserted as text.
bool breaksLine(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

// The answer as assistive technologies read it: one text whose offsets are the answer's, its
// lines the ones laid out, whatever blocks its paragraphs are split into to be laid out a piece
// at a time. The text is read, never edited, from outside.
class AnswerTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AnswerTextAccessible(AnswerText* text) : QAccessibleWidget(text, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.selectableText = true;
        state.multiLine = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return answer().shownText();
        return QAccessibleWidget::text(kind);
    }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        const QTextCursor cursor = answer().textCursor();
        if (index != 0 || !cursor.hasSelection()) return;
        *start = answer().shownOffset(cursor.selectionStart());
        *end = answer().shownOffset(cursor.selectionEnd());
    }
    int selectionCount() const override { return answer().textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index != 0) return;
        QTextCursor cursor = answer().textCursor();
        cursor.clearSelection();
        answer().setTextCursor(cursor);
    }
    void setSelection(int index, int start, int end) override {
        if (index != 0) return;
        QTextCursor cursor = answer().textCursor();
        cursor.setPosition(answer().documentPosition(start));
        cursor.setPosition(answer().documentPosition(end), QTextCursor::KeepAnchor);
        answer().setTextCursor(cursor);
    }
    int cursorPosition() const override { return answer().shownOffset(answer().textCursor().position()); }
    void setCursorPosition(int position) override {
        QTextCursor cursor = answer().textCursor();
        cursor.setPosition(answer().documentPosition(position));
        answer().setTextCursor(cursor);
    }

    QString text(int start, int end) const override {
        return answer().shownText(answer().documentPosition(start), answer().documentPosition(end));
    }
    int characterCount() const override { return answer().shownOffset(answer().document()->characterCount() - 1); }

    // Lines are the lines laid out; words, sentences and paragraphs are found in the text.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        if (boundary != QAccessible::LineBoundary) {
            return QAccessibleTextInterface::textAtOffset(offset, boundary, start, end);
        }
        *start = *end = -1;
        if (offset < 0 || offset > characterCount()) return {};
        lineAt(offset, start, end);
        return text(*start, *end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override {
        if (boundary != QAccessible::LineBoundary) {
            return QAccessibleTextInterface::textBeforeOffset(offset, boundary, start, end);
        }
        *start = *end = -1;
        if (offset < 0 || offset > characterCount()) return {};
        int lineStart = 0;
        int lineEnd = 0;
        lineAt(offset, &lineStart, &lineEnd);
        if (lineStart == 0) return {};
        lineAt(lineStart - 1, start, end);
        return text(*start, *end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override {
        if (boundary != QAccessible::LineBoundary) {
            return QAccessibleTextInterface::textAfterOffset(offset, boundary, start, end);
        }
        *start = *end = -1;
        const int count = characterCount();
        if (offset < 0 || offset > count) return {};
        int lineStart = 0;
        int lineEnd = 0;
        lineAt(offset, &lineStart, &lineEnd);
        if (lineEnd >= count) return {};
        lineAt(lineEnd, start, end);
        return text(*start, *end);
    }

    QRect characterRect(int offset) const override {
        const AnswerText& text = answer();
        const int position = text.documentPosition(offset);
        const QTextBlock block = text.document()->findBlock(position);
        const QTextLayout* layout = laidOut(block);
        const int inBlock = position - block.position();
        const QTextLine line = layout ? layout->lineForTextPosition(inBlock) : QTextLine();
        if (!line.isValid()) return {};
        const qreal left = line.cursorToX(inBlock);
        const bool onLine = inBlock < line.textStart() + line.textLength();
        qreal width = onLine ? std::abs(line.cursorToX(inBlock + 1) - left) : 0;
        // A line break takes no room: it is shown as wide as an average character.
        if (width < 1) width = QFontMetricsF(text.font()).averageCharWidth();
        const qreal x = onLine ? std::min(left, line.cursorToX(inBlock + 1)) : left;
        const QRectF box = QRectF(x, line.y(), width, line.height()).translated(layout->position());
        return box.toAlignedRect().translated(text.viewport()->mapToGlobal(QPoint()) - scrolled());
    }

    // The character under `point`, none where no text is.
    int offsetAtPoint(const QPoint& point) const override {
        const AnswerText& text = answer();
        const QPointF inside = text.viewport()->mapFromGlobal(point) + scrolled();
        const int hit = text.document()->documentLayout()->hitTest(inside, Qt::ExactHit);
        if (hit < 0) return -1;
        const QTextBlock block = text.document()->findBlock(hit);
        const QTextLayout* layout = laidOut(block);
        if (!layout) return text.shownOffset(hit);
        const QPointF inLayout = inside - layout->position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (inLayout.y() < line.y() || inLayout.y() >= line.y() + line.height()) continue;
            return text.shownOffset(block.position() + line.xToCursor(inLayout.x(), QTextLine::CursorOnCharacter));
        }
        return text.shownOffset(hit);
    }

    void scrollToSubstring(int start, int end) override {
        AnswerText& text = answer();
        QTextCursor from(text.document());
        from.setPosition(text.documentPosition(start));
        QTextCursor to(text.document());
        to.setPosition(text.documentPosition(end));
        text.reveal(text.cursorRect(from).united(text.cursorRect(to)));
    }

    // The answer's looks are not told: it is plain text with links.
    QString attributes(int offset, int* start, int* end) const override {
        const int count = characterCount();
        if (offset < 0 || offset > count) {
            *start = *end = -1;
        } else {
            *start = 0;
            *end = count;
        }
        return {};
    }

private:
    AnswerText& answer() const { return *static_cast<AnswerText*>(widget()); }

    QPoint scrolled() const {
        return {answer().horizontalScrollBar()->value(), answer().verticalScrollBar()->value()};
    }

    const QTextLayout* laidOut(const QTextBlock& block) const {
        if (!block.isValid()) return nullptr;
        answer().document()->documentLayout()->blockBoundingRect(block);
        return block.layout();
    }

    // The laid-out line that holds `offset`, from its start to where the next line starts: a
    // paragraph's line break belongs to its last line.
    void lineAt(int offset, int* start, int* end) const {
        const AnswerText& text = answer();
        const QTextBlock block = text.document()->findBlock(text.documentPosition(offset));
        const QTextLayout* layout = laidOut(block);
        const int inBlock = text.documentPosition(offset) - block.position();
        int lineStart = 0;
        int lineEnd = block.length() - 1;
        if (layout && layout->lineCount() > 0) {
            QTextLine line = layout->lineForTextPosition(inBlock);
            if (!line.isValid()) line = layout->lineAt(layout->lineCount() - 1);
            lineStart = line.textStart();
            if (line.lineNumber() + 1 < layout->lineCount()) lineEnd = layout->lineAt(line.lineNumber() + 1).textStart();
        }
        *start = text.shownOffset(block.position() + lineStart);
        *end = text.shownOffset(block.position() + lineEnd);
        if (lineEnd == block.length() - 1 && block.next().isValid() && !continues(block.next())) ++*end;
    }
};

QAccessibleInterface* accessibleAnswer(const QString& className, QObject* object) {
    if (className == QLatin1String(AnswerText::staticMetaObject.className()) && object->isWidgetType()) {
        return new AnswerTextAccessible(static_cast<AnswerText*>(object));
    }
    return nullptr;
}

}  // namespace

AnswerText::AnswerText(QWidget* parent) : QTextBrowser(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleAnswer);
        return true;
    }();
    Q_UNUSED(installed);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    // Links are ours alone: nothing in an answer is ever handed to another program.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFont(Fonts::system(15));
    setAccessibleName(tr("Answer"));
    viewport()->setAutoFillBackground(false);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QTextDocument* text = document();
    text->setDocumentMargin(0);
    text->setUndoRedoEnabled(false);
    // Three more pixels between lines.
    paragraph_.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
    forget();
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { Q_EMIT linkActivated(link.toString()); });
    connect(text->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, &AnswerText::fitHeight);
    connect(this, &QTextEdit::cursorPositionChanged, this, &AnswerText::revealCaret);
    connect(&Look::instance(), &Look::appearanceChanged, this, &AnswerText::recolourLinks);
}

void AnswerText::forget() {
    clear();
    QTextCursor(document()).setBlockFormat(paragraph_);
    revision_ = 0;
    entries_.clear();
    cited_.clear();
    scanned_ = 0;
    settled_ = 0;
    state_ = State::outside;
    heldBack_ = 0;
    hasSplits_ = false;
    complete_ = false;
    fitHeight();
}

void AnswerText::follow(const QString& answer, std::uint64_t revision, const std::set<std::int64_t>& entries,
                        bool complete) {
    const qsizetype shown = settled_ + heldBack_;
    if (revision != revision_ || entries != entries_ || answer.size() < shown) {
        forget();
        revision_ = revision;
        entries_ = entries;
    } else if (answer.size() == shown && complete == complete_) {
        return;
    }
    complete_ = complete;
    // Text put in where the caret stands pushes it on: a caret the owner is not using stays at
    // the start, where it selects nothing.
    const bool caretInUse = hasFocus() || textCursor().hasSelection();
    // The caret moves with text put in where it stands; the lens follows the keyboard, not that.
    const QScopedValueRollback<bool> following(following_, true);
    // One edit: the document is laid out once for all of it, not once for every run of text.
    QTextCursor edit(document());
    edit.beginEditBlock();
    dropHeldBack();
    // The last character may still be the start of a longer one (a bracket that a combining
    // mark follows); it is settled with the next piece.
    qsizetype end = answer.size();
    if (!complete && end > scanned_) {
        --end;
        if (end > scanned_ && answer.at(end).isLowSurrogate()) --end;
    }
    scan(answer, end, complete);
    // What is not settled yet shows as it is.
    heldBackFrom_ = document()->characterCount() - 1;
    insertPlain(QStringView(answer).mid(settled_));
    heldBack_ = static_cast<int>(answer.size() - settled_);
    edit.endEditBlock();
    splitLongParagraph();
    if (!caretInUse && textCursor().position() != 0) setTextCursor(QTextCursor(document()));
    fitHeight();
}

void AnswerText::scan(const QString& answer, qsizetype end, bool complete) {
    for (qsizetype i = scanned_; i < end; ++i) {
        const QChar c = answer.at(i);
        if (state_ == State::outside) {
            if (c == u'[' && standsAlone(answer, i)) {
                state_ = State::open;
                opening_ = i;
                couldCite_ = true;
            }
            continue;
        }
        if (c == u']' && standsAlone(answer, i)) {
            // "[" and one or two digits, then "]".
            if (couldCite_ && i - opening_ > 1) {
                const std::int64_t number = QStringView(answer).mid(opening_ + 1, i - opening_ - 1).toLongLong();
                cited_.insert(number);
                insertPlain(QStringView(answer).mid(settled_, opening_ - settled_));
                if (entries_.contains(number)) insertLink(number);
                else insertPlain(QStringView(answer).mid(opening_, i + 1 - opening_));
                settled_ = i + 1;
            }
            state_ = State::outside;
            continue;
        }
        if (c < u'0' || c > u'9' || i - opening_ > 2) couldCite_ = false;
    }
    scanned_ = std::max(scanned_, end);
    // All is settled but an opening that may still become a citation, and a "\r" that may be
    // the first half of a line break.
    qsizetype settle = !complete && state_ == State::open && couldCite_ ? opening_ : scanned_;
    if (!complete && settle > settled_ && answer.at(settle - 1) == u'\r') --settle;
    insertPlain(QStringView(answer).mid(settled_, settle - settled_));
    settled_ = settle;
}

void AnswerText::insertPlain(QStringView text) {
    if (text.isEmpty()) return;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    const QTextCharFormat plain;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!breaksLine(text[i])) continue;
        cursor.insertText(text.mid(from, i - from).toString(), plain);
        // "\r\n" is one line break.
        if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) cursor.insertBlock(paragraph_, plain);
        from = i + 1;
    }
    cursor.insertText(text.mid(from).toString(), plain);
}

void AnswerText::insertLink(std::int64_t number) {
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(AskView::evidenceLink(number));
    link.setForeground(Palette::accent());
    link.setFontUnderline(false);
    link.setUnderlineStyle(QTextCharFormat::NoUnderline);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("[%1]").arg(number), link);
}

void AnswerText::dropHeldBack() {
    if (heldBack_ == 0) return;
    QTextCursor cursor(document());
    cursor.setPosition(heldBackFrom_);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    heldBack_ = 0;
}

void AnswerText::splitLongParagraph() {
    const QTextBlock last = document()->lastBlock();
    if (last.length() <= splitLength) return;
    // Lays the block out, if it is not yet.
    document()->documentLayout()->blockBoundingRect(last);
    const QTextLayout* layout = last.layout();
    if (!layout || layout->lineCount() < 2) return;
    const int at = last.position() + layout->lineAt(layout->lineCount() - 1).textStart();
    if (at <= last.position() || at > heldBackFrom_) return;
    QTextBlockFormat continuation = last.blockFormat();
    continuation.setProperty(continuationProperty, true);
    continuation.setLayoutDirection(last.textDirection());
    QTextCursor cursor(document());
    cursor.setPosition(at);
    cursor.insertBlock(continuation, QTextCharFormat());
    ++heldBackFrom_;
    hasSplits_ = true;
}

void AnswerText::reflow() {
    // Each split paragraph, a pair of its blocks at a time: the last line of the first, which
    // may break otherwise at this width, is joined to the next and split again where lines now
    // start. A pair at a time, so that no block grows as long as the whole paragraph: Qt lays a
    // line of no spaces out in time that grows with the length of its block.
    QTextBlock block = document()->begin();
    while (block.isValid()) {
        const QTextBlock next = block.next();
        if (!next.isValid() || !continues(next)) {
            block = next;
            continue;
        }
        const int start = block.position();
        QTextCursor cursor(document());
        cursor.setPosition(next.position());
        cursor.deletePreviousChar();
        if (next.position() <= heldBackFrom_) --heldBackFrom_;
        block = document()->findBlock(start);
        document()->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() < 2) continue;
        const int at = start + layout->lineAt(layout->lineCount() - 1).textStart();
        if (at <= start) continue;
        QTextBlockFormat continuation = block.blockFormat();
        continuation.setProperty(continuationProperty, true);
        continuation.setLayoutDirection(block.textDirection());
        cursor.setPosition(at);
        cursor.insertBlock(continuation, QTextCharFormat());
        if (at <= heldBackFrom_) ++heldBackFrom_;
        block = document()->findBlock(at + 1);
    }
}

void AnswerText::recolourLinks() {
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor()) continue;
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat colour;
            colour.setForeground(Palette::accent());
            cursor.mergeCharFormat(colour);
        }
    }
    cursor.endEditBlock();
}

QString AnswerText::shownText() const { return shownText(0, document()->characterCount() - 1); }

QString AnswerText::shownText(int from, int to) const {
    QString text;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.position() > from && !continues(block)) text += u'\n';
        const int start = std::max(from, block.position()) - block.position();
        const int end = std::min(to, block.position() + block.length() - 1) - block.position();
        text += block.text().mid(start, end - start);
    }
    return text;
}

int AnswerText::shownOffset(int position) const {
    int splits = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && block.position() <= position;
         block = block.next()) {
        if (continues(block)) ++splits;
    }
    return position - splits;
}

int AnswerText::documentPosition(int offset) const {
    int splits = 0;
    for (QTextBlock block = document()->begin().next(); block.isValid(); block = block.next()) {
        // The split before `block` stands where its first character does.
        if (continues(block) && block.position() - 1 - splits <= offset) ++splits;
        else if (block.position() - splits > offset) break;
    }
    return std::clamp(offset + splits, 0, document()->characterCount() - 1);
}

QMimeData* AnswerText::createMimeDataFromSelection() const {
    const QTextCursor selection = textCursor();
    auto* data = new QMimeData;
    data->setText(shownText(selection.selectionStart(), selection.selectionEnd()));
    return data;
}

void AnswerText::fitHeight() {
    const int height = static_cast<int>(std::ceil(document()->size().height()));
    if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
}

QSize AnswerText::sizeHint() const { return QSize(QTextBrowser::sizeHint().width(), height()); }

QSize AnswerText::minimumSizeHint() const { return QSize(0, height()); }

void AnswerText::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    // Splits fall where lines broke at the old width.
    if (hasSplits_ && event->size().width() != event->oldSize().width()) reflow();
}

void AnswerText::wheelEvent(QWheelEvent* event) { event->ignore(); }

void AnswerText::revealCaret() {
    if (following_ || !hasFocus()) return;
    reveal(cursorRect());
}

void AnswerText::reveal(const QRect& area) {
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        auto* lens = qobject_cast<QScrollArea*>(above);
        if (!lens || !lens->widget()) continue;
        const QPoint centre = viewport()->mapTo(lens->widget(), area.center());
        lens->ensureVisible(centre.x(), centre.y(), area.width() / 2, area.height());
        return;
    }
}

}  // namespace quillory
