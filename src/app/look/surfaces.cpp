/*
 * Builds settings surfaces: Panel stacks an optional title, a card holding rows and an optional
 * note, with margins that leave room for the card's shadow; Row, RangeRow and Note are row
 * contents and RowDivider a hairline between them. Row and Note place their texts and a trailing
 * widget with TrailingLayout, which decides at each width whether the widget fits beside the texts
 * or drops beneath them, and reports height for width to match, so narrow or large text makes a
 * row taller instead of cutting it.
 */
#include "app/look/surfaces.h"

#include "app/look/card.h"
#include "app/look/fonts.h"
#include "app/look/symbols.h"
#include "app/look/tabular_digits.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace quillory {
namespace {

// The inset of every row's content from the card's edges.
constexpr int rowInset = 14;

// Rounding up keeps a fractional shadow extent from losing its last pixel.
int ceilOf(qreal value) { return static_cast<int>(std::ceil(value)); }

// Texts with a trailing item (a row's control, a note's trailing text): the item beside the
// texts while they keep `comfort` (at the text scale) or their longest word, else under them,
// `indent` in from their leading edge. So a row never needs more width than its widest word
// or item, and larger text makes it taller rather than cut.
class TrailingLayout : public QLayout {
public:
    TrailingLayout(QWidget* parent, QLayout* texts, qreal comfort, int gap, Qt::Alignment beside, int indent)
        : QLayout(parent), comfort_(comfort), gap_(gap), beside_(beside), indent_(indent) {
        // The texts become a child layout of this one, so they are placed only through setGeometry
        // below.
        addChildLayout(texts);
        texts_ = texts;
    }
    // Only the QWidgetItem made in setTrailing is deleted here; deleting a layout item leaves its
    // widget alone.
    ~TrailingLayout() override {
        delete trailing_;
    }

    void setTrailing(QWidget* widget) {
        addChildWidget(widget);
        trailing_ = new QWidgetItem(widget);
        // invalidate makes the parent recompute sizes with the new item.
        invalidate();
    }

    // Items added any other way are discarded; the layout holds only the texts and the trailing
    // item.
    void addItem(QLayoutItem* item) override { delete item; }
    int count() const override { return trailing_ ? 2 : 1; }
    QLayoutItem* itemAt(int index) const override {
        if (index == 0) return texts_;
        return index == 1 ? trailing_ : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        QLayoutItem* taken = itemAt(index);
        // Only the trailing item can be taken; asking for index 0 returns null and keeps the
        // texts.
        if (index == 1) trailing_ = nullptr;
        return index == 1 ? taken : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }

    // The hint puts everything on one line at natural widths, with the height that width would
    // need.
    QSize sizeHint() const override {
        const QSize texts = texts_->sizeHint();
        const int width = texts.width() + (shownTrailing() ? gap_ + trailingSize().width() : 0) + horizontalMargins();
        return QSize(width, heightForWidth(width));
    }
    // The minimum width is that of the stacked arrangement: the wider of the texts' minimum and
    // the indented trailing item.
    QSize minimumSize() const override {
        int width = texts_->minimumSize().width();
        if (shownTrailing()) width = std::max(width, indent_ + trailingSize().width());
        return QSize(width + horizontalMargins(), heightForWidth(sizeHint().width()));
    }
    int heightForWidth(int width) const override {
        const QMargins margins = contentsMargins();
        const int inner = width - horizontalMargins();
        if (!shownTrailing()) return textHeight(inner) + margins.top() + margins.bottom();
        const QSize item = trailingSize();
        // Inner 400, gap 24 and a 60-wide item leave 316 for the texts; if that meets the comfort
        // width the height is the taller of the texts at 316 and the item, else the texts at 400
        // plus 8 plus the item.
        const int height = besideFits(inner) ? std::max(textHeight(inner - gap_ - item.width()), item.height())
                                             : textHeight(inner) + stackedGap + item.height();
        return height + margins.top() + margins.bottom();
    }

    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        const QRect inner = rect.marginsRemoved(contentsMargins());
        if (!shownTrailing()) {
            texts_->setGeometry(inner);
            return;
        }
        // The item is capped to the width after the indent so a wide control cannot run past the
        // row when stacked.
        const QSize item = trailingSize().boundedTo(QSize(std::max(0, inner.width() - indent_), QWIDGETSIZE_MAX));
        if (besideFits(inner.width())) {
            texts_->setGeometry(QRect(inner.x(), inner.y(), inner.width() - gap_ - item.width(), inner.height()));
            // Rows centre the item vertically; a note keeps it at the top, where a top margin
            // lines up baselines.
            const int top = beside_ & Qt::AlignVCenter ? inner.y() + (inner.height() - item.height()) / 2 : inner.y();
            // inner.right() + 1 is the exclusive right edge, so the item ends flush with the inner
            // area.
            trailing_->setGeometry(QRect(inner.right() + 1 - item.width(), top, item.width(), item.height()));
            return;
        }
        const int textHeight = this->textHeight(inner.width());
        texts_->setGeometry(QRect(inner.x(), inner.y(), inner.width(), textHeight));
        trailing_->setGeometry(QRect(inner.x() + indent_, inner.y() + textHeight + stackedGap, item.width(), item.height()));
    }

private:
    static constexpr int stackedGap = 8;

    bool shownTrailing() const { return trailing_ && !trailing_->isEmpty(); }
    // Never smaller than the item's minimum, even when its hint is.
    QSize trailingSize() const { return trailing_->sizeHint().expandedTo(trailing_->minimumSize()); }
    int horizontalMargins() const { return contentsMargins().left() + contentsMargins().right(); }
    int textHeight(int width) const {
        // Texts without height-for-width fall back to their hinted height.
        return texts_->hasHeightForWidth() ? texts_->totalHeightForWidth(width) : texts_->sizeHint().height();
    }
    bool besideFits(int inner) const {
        const int room = inner - gap_ - trailingSize().width();
        // The comfort width scales with the text size, and the texts' minimum width covers their
        // longest word, so either can push the item below.
        return room >= std::max(texts_->minimumSize().width(), Fonts::scaled(comfort_));
    }

    QLayout* texts_ = nullptr;
    QLayoutItem* trailing_ = nullptr;
    qreal comfort_;
    int gap_;
    Qt::Alignment beside_;
    int indent_;
};

}  // namespace

Panel::Panel(const std::optional<QString>& title, const std::optional<QString>& note, const QList<QWidget*>& rows,
             QWidget* parent)
    : QWidget(parent), card_(new QWidget(this)), layout_(new QVBoxLayout(this)) {
    // Left and right margins leave room for the card's shadow.
    const int room = shadowRoom();
    layout_->setContentsMargins(room, 0, room, 0);
    layout_->setSpacing(7);
    if (title) {
        title_ = new Label(*title, 12, QFont::DemiBold, Palette::secondary, this);
        title_->setWrapping(true);
        title_->setContentsMargins(2, 0, 0, 0);
        layout_->addWidget(title_);
    }
    rows_ = new QVBoxLayout(card_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    layout_->addWidget(card_);
    quillory::card(card_, 10, Palette::controlBackground);
    setNote(note);
    for (QWidget* row : rows) addRow(row);
}

void Panel::addRow(QWidget* row) { rows_->addWidget(row); }

void Panel::setNote(const std::optional<QString>& note) {
    // The note label is made once, on the first note; a later empty optional hides it rather than
    // deleting it.
    if (note && !note_) {
        note_ = new Label(*note, 11, QFont::Normal, Palette::secondary, this);
        note_->setWrapping(true);
        note_->setContentsMargins(2, 0, 2, 0);
        layout_->addWidget(note_);
    }
    if (note_) {
        note_->setText(note.value_or(QString()));
        note_->setVisible(note.has_value());
    }
    // Below the card the note (or else kept room) leaves space for the shadow.
    const QMargins margins = layout_->contentsMargins();
    // The bottom margin is set only when there is no note; a shadow extent of 3.2 keeps 4 pixels.
    layout_->setContentsMargins(margins.left(), 0, margins.right(), note ? 0 : ceilOf(Card::shadow().extent().bottom()));
}

int Panel::shadowRoom() { return ceilOf(Card::shadow().extent().left()); }

namespace {

// A control with words of its own (a button's text, a combo box's choice) keeps them as its
// name and is labelled by the title; a switch or a symbol is named by the title.
void nameControl(QWidget* control, const QString& title) {
    const auto* button = qobject_cast<const QAbstractButton*>(control);
    // A button with its own text keeps it as its name and takes the title as description, unless a
    // description is already set.
    if (button && !button->text().isEmpty()) {
        if (control->accessibleDescription().isEmpty()) control->setAccessibleDescription(title);
        return;
    }
    // Any other control takes the title as its name unless it already has one.
    if (control->accessibleName().isEmpty()) control->setAccessibleName(title);
}

}  // namespace

// The title labels the control: it is the control's buddy, so assistive technologies read it
// beside a combo box's choice.
Row::Row(const QString& title, const std::optional<QString>& subtitle, QWidget* control, QWidget* parent)
    : QWidget(parent), title_(new Label(title, 13)), control_(control) {
    // The texts are the row's own children, beside the control, so that the title labels it
    // for assistive technologies.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addStretch(1);
    title_->setWrapping(true);
    column->addWidget(title_);
    if (subtitle) {
        subtitle_ = new Label(*subtitle, 11, QFont::Normal, Palette::secondary);
        subtitle_->setWrapping(true);
        column->addWidget(subtitle_);
    }
    column->addStretch(1);
    // Beside a control, a title keeps room for a few words a line.
    auto* layout = new TrailingLayout(this, column, 180, 24, Qt::AlignVCenter, 0);
    layout->setContentsMargins(rowInset, 10, rowInset, 10);
    if (control) {
        title_->setBuddy(control);
        nameControl(control, title);
        // setTrailing makes the control a child of this row's widget.
        layout->setTrailing(control);
    }
}

RowDivider::RowDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RowDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The line starts at the row inset and runs to the right edge, so it lines up with the row
    // texts.
    painter.fillRect(QRect(rowInset, 0, width() - rowInset, 1), Palette::separator());
}

RangeRow::RangeRow(const QString& title, const QString& value, const QString& from, const QString& to,
                   QSlider* slider, QWidget* parent)
    : QWidget(parent), value_(new DigitLabel(value)), slider_(slider) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(rowInset, 10, rowInset, 8);
    layout->setSpacing(5);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    auto* titleLabel = new Label(title, 13);
    titleLabel->setWrapping(true);
    top->addWidget(titleLabel, 1);
    top->addSpacing(12);
    value_->setFont(Fonts::system(13, QFont::Medium));
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(value_, 0, Qt::AlignVCenter);
    layout->addLayout(top);

    slider_->setOrientation(Qt::Horizontal);
    // The "small" property gets the slider the smaller knob from Style.
    slider_->setProperty("controlSize", QStringLiteral("small"));
    // A name set beforehand, as SpokenSlider sets in its constructor, is kept.
    if (slider_->accessibleName().isEmpty()) slider_->setAccessibleName(title);
    layout->addWidget(slider_);

    auto* ends = new QHBoxLayout;
    ends->setSpacing(0);
    ends->addWidget(new Label(from, 10, QFont::Normal, Palette::secondary));
    ends->addSpacing(8);
    // Fixed spacing before the stretch keeps at least 8 pixels between the end labels.
    ends->addStretch(1);
    ends->addWidget(new Label(to, 10, QFont::Normal, Palette::secondary));
    layout->addLayout(ends);
}

void RangeRow::setValue(const QString& value) { value_->setText(value); }

QString RangeRow::value() const { return value_->text(); }

Note::Note(const QString& text, const QString& symbol, ColorRole tone, const std::optional<QString>& trailing,
           QWidget* parent)
    : QWidget(parent), symbol_(new SymbolView(symbol, tone)), text_(new Label(text, 12)),
      trailing_(new Label(trailing.value_or(QString()), 11, QFont::Normal, tone)) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(9);

    // The symbol sits centred on the first line of the text, however many lines follow.
    const QFont textFont = text_->font();
    symbol_->setFont(textFont);
    const int symbolWidth = Fonts::scaled(15);
    // The symbol box is one text line tall and aligned to the top, so the symbol stays centred on
    // the first line.
    symbol_->setFixedSize(symbolWidth, QFontMetrics(textFont).height());
    line->addWidget(symbol_, 0, Qt::AlignTop);

    text_->setWrapping(true);
    line->addWidget(text_, 1, Qt::AlignTop);

    // Beside the text, level with its first baseline; under it, where the text starts.
    auto* layout = new TrailingLayout(this, line, 120, 17, Qt::AlignTop, symbolWidth + 9);
    layout->setContentsMargins(rowInset, 9, rowInset, 9);
    // The difference in ascents pushes the smaller trailing text down to share the first baseline:
    // ascents 12 and 10 give a 2-pixel top margin.
    trailing_->setContentsMargins(0, QFontMetrics(textFont).ascent() - QFontMetrics(trailing_->font()).ascent(), 0, 0);
    layout->setTrailing(trailing_);
    // A hidden trailing label counts as an empty item, so the layout then treats the note as texts
    // alone.
    trailing_->setVisible(trailing.has_value());
}

void Note::setText(const QString& text) { text_->setText(text); }

void Note::setSymbol(const QString& symbol) { symbol_->setName(symbol); }

// Tone colours the symbol and trailing text; the main text keeps its own colour.
void Note::setTone(ColorRole tone) {
    symbol_->setColor(tone);
    trailing_->setColor(tone);
}

void Note::setTrailing(const std::optional<QString>& trailing) {
    trailing_->setText(trailing.value_or(QString()));
    trailing_->setVisible(trailing.has_value());
}

}  // namespace quillory
