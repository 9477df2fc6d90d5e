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

#include <cmath>

namespace quillory {
namespace {

// The inset of every row's content from the card's edges.
constexpr int rowInset = 14;

int ceilOf(qreal value) { return static_cast<int>(std::ceil(value)); }

}  // namespace

Panel::Panel(const std::optional<QString>& title, const std::optional<QString>& note, const QList<QWidget*>& rows,
             QWidget* parent)
    : QWidget(parent), card_(new QWidget(this)), layout_(new QVBoxLayout(this)) {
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
    layout_->setContentsMargins(margins.left(), 0, margins.right(), note ? 0 : ceilOf(Card::shadow().extent().bottom()));
}

int Panel::shadowRoom() { return ceilOf(Card::shadow().extent().left()); }

namespace {

// A control with words of its own (a button's text, a combo box's choice) keeps them as its
// name and is labelled by the title; a switch or a symbol is named by the title.
void nameControl(QWidget* control, const QString& title) {
    const auto* button = qobject_cast<const QAbstractButton*>(control);
    if (button && !button->text().isEmpty()) {
        if (control->accessibleDescription().isEmpty()) control->setAccessibleDescription(title);
        return;
    }
    if (control->accessibleName().isEmpty()) control->setAccessibleName(title);
}

}  // namespace

// The title labels the control: it is the control's buddy, so assistive technologies read it
// beside a combo box's choice.
Row::Row(const QString& title, const std::optional<QString>& subtitle, QWidget* control, QWidget* parent)
    : QWidget(parent), title_(new Label(title, 13)), control_(control) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(rowInset, 10, rowInset, 10);
    layout->setSpacing(12);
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
    layout->addLayout(column, 1);
    layout->addSpacing(12);
    if (control) {
        title_->setBuddy(control);
        nameControl(control, title);
        layout->addWidget(control, 0, Qt::AlignVCenter);
    }
}

RowDivider::RowDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RowDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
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
    slider_->setProperty("controlSize", QStringLiteral("small"));
    if (slider_->accessibleName().isEmpty()) slider_->setAccessibleName(title);
    layout->addWidget(slider_);

    auto* ends = new QHBoxLayout;
    ends->setSpacing(0);
    ends->addWidget(new Label(from, 10, QFont::Normal, Palette::secondary));
    ends->addSpacing(8);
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
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(rowInset, 9, rowInset, 9);
    layout->setSpacing(9);

    // The symbol sits centred on the first line of the text, however many lines follow.
    const QFont textFont = text_->font();
    symbol_->setFont(textFont);
    symbol_->setFixedSize(15, QFontMetrics(textFont).height());
    layout->addWidget(symbol_, 0, Qt::AlignTop);

    text_->setWrapping(true);
    layout->addWidget(text_, 1, Qt::AlignTop);
    layout->addSpacing(8);

    // Level with the text's first baseline.
    trailing_->setContentsMargins(0, QFontMetrics(textFont).ascent() - QFontMetrics(trailing_->font()).ascent(), 0, 0);
    layout->addWidget(trailing_, 0, Qt::AlignTop);
    trailing_->setVisible(trailing.has_value());
}

void Note::setText(const QString& text) { text_->setText(text); }

void Note::setSymbol(const QString& symbol) { symbol_->setName(symbol); }

void Note::setTone(ColorRole tone) {
    symbol_->setColor(tone);
    trailing_->setColor(tone);
}

void Note::setTrailing(const std::optional<QString>& trailing) {
    trailing_->setText(trailing.value_or(QString()));
    trailing_->setVisible(trailing.has_value());
}

}  // namespace quillory
