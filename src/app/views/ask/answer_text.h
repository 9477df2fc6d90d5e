// The text of a written answer: selectable and copyable, each citation of the evidence on screen
// a link in the accent colour without underline (written from its number: "[02]" shows as
// "[2]"), as tall as all its lines, so that the lens scrolls it and never cuts it short, and
// wrapping where a line has no room to break.
//
// It follows an answer that grows piece by piece, however long, in time proportional to each
// piece: what it shows already stays as it is, and only the end is laid out again. For that, a
// paragraph that grows long is split into blocks, each at the start of one of its lines as they
// are laid out, so that it looks as it would whole but only its last lines are laid out again
// with each piece; when the width changes the splits move to where lines then start, and
// copying leaves them out, as does what assistive technologies read: one text, line by line
// as it is laid out. A citation's link is made once the citation is whole.
#pragma once

#include <QString>
#include <QTextBlockFormat>
#include <QTextBrowser>

#include <cstdint>
#include <set>

namespace quillory {

class AnswerText : public QTextBrowser {
    Q_OBJECT

public:
    // A paragraph is split once its last block is this many characters long.
    static constexpr int splitLength = 3000;

    explicit AnswerText(QWidget* parent = nullptr);

    // Shows `answer`, its citations of `entries` as links. When it continues the answer shown
    // (the same revision, no shorter, the same entries), only what it adds is laid out.
    // `complete` once nothing more will come: the last characters, held back until then in case
    // the next piece changes what they are, are settled.
    void follow(const QString& answer, std::uint64_t revision, const std::set<std::int64_t>& entries, bool complete);
    // Shows nothing.
    void forget();
    // The numbers of all citations shown, whether they name evidence or not.
    const std::set<std::int64_t>& citedNumbers() const { return cited_; }
    // The answer as shown, without the splits.
    QString shownText() const;
    // What lies between two positions in the document, without the splits.
    QString shownText(int from, int to) const;
    // Where a position in the document falls in the answer as shown, and back: a split stands
    // where the character after it does.
    int shownOffset(int position) const;
    int documentPosition(int offset) const;
    // Brings a part of the text into sight in the lens.
    void reveal(const QRect& area);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void linkActivated(const QString& link);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The lens scrolls, not the text.
    void wheelEvent(QWheelEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    enum class State { outside, open };

    // Scans the answer from where it stopped to `end`, putting settled text and links in.
    void scan(const QString& answer, qsizetype end, bool complete);
    void insertPlain(QStringView text);
    void insertLink(std::int64_t number);
    // Takes the characters held back off the end of the document.
    void dropHeldBack();
    // Splits the last block at the start of its last line when it has grown long.
    void splitLongParagraph();
    // Moves the splits of long paragraphs to where their lines start at the width now.
    void reflow();
    void recolourLinks();
    void fitHeight();
    // Keeps the caret in sight in the lens while the keyboard moves it.
    void revealCaret();

    QTextBlockFormat paragraph_;
    std::uint64_t revision_ = 0;
    std::set<std::int64_t> entries_;
    std::set<std::int64_t> cited_;
    // Where in the answer the scan goes on, and up to where its text is in the document.
    qsizetype scanned_ = 0;
    qsizetype settled_ = 0;
    State state_ = State::outside;
    // With state open: where the "[" is, and whether what follows it can still be a citation.
    qsizetype opening_ = 0;
    bool couldCite_ = false;
    // The answer's characters not yet settled, shown as they are at the end of the document
    // from heldBackFrom_ on.
    int heldBack_ = 0;
    int heldBackFrom_ = 0;
    bool complete_ = false;
    bool hasSplits_ = false;
    // Within follow(): the caret moves with the text, not with the keyboard.
    bool following_ = false;
};

}  // namespace quillory
