#include "app/views/ask/answer_card.h"

#include "app/look/card.h"
#include "app/look/fonts.h"
#include "app/look/label.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/symbols.h"
#include "app/views/ask/answer_text.h"
#include "app/views/ask/settled_fill.h"
#include "app/views/common/spinner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quillory {
namespace {

// The fill and the outline share this radius; the outline uses it less half a pixel because its
// rectangle is inset by that much.
constexpr qreal cornerRadius = 10;

QColor tint() { return settledFill(Palette::withOpacity(Palette::accent(), 0.07)); }

}  // namespace

AnswerCard::AnswerCard(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* sparkles = new SymbolView(QStringLiteral("sparkles"), Palette::accent, this);
    sparkles->setFont(Fonts::system(13));
    sparkles->setFixedSize(sparkles->sizeHint());
    header->addWidget(sparkles);
    header->addWidget(new Label(tr("Answer"), Fonts::size(Fonts::TextStyle::subheadline), QFont::DemiBold,
                                Palette::primary, this));
    spinner_ = new Spinner(Spinner::Size::small, this);
    spinner_->hide();
    header->addWidget(spinner_);
    header->addStretch(1);
    column->addLayout(header);

    placeholder_ = new Label({}, 13, QFont::Normal, Palette::secondary, this);
    placeholder_->setWrapping(true);
    placeholder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(placeholder_);

    answer_ = new AnswerText(this);
    answer_->hide();
    connect(answer_, &AnswerText::linkActivated, this, &AnswerCard::linkActivated);
    column->addWidget(answer_);

    card(this, cornerRadius, tint);
}

// A failure wins over any answer text, even text that is not empty.
void AnswerCard::follow(const QString& answer, std::uint64_t revision, bool writing,
                        const std::optional<QString>& failure, const std::set<std::int64_t>& entries) {
    spinner_->setVisible(writing);
    std::optional<QString> standIn;
    if (failure) {
        standIn = *failure;
        placeholder_->setColor(Palette::warning);
    } else if (answer.isEmpty()) {
        standIn = writing ? tr("Reading the screenshots…") : tr("No answer yet.");
        placeholder_->setColor(Palette::secondary);
    }
    if (standIn) {
        placeholder_->setTextWrappingAnywhere(*standIn);
        placeholder_->show();
        // Hidden with the keyboard's focus, the text would hand it on to a card of the evidence,
        // which the lens would scroll to.
        if (answer_->hasFocus()) answer_->clearFocus();
        answer_->hide();
        // Resets the text so that the next answer is built from scratch and not taken as a
        // continuation of this one.
        answer_->forget();
        return;
    }
    placeholder_->hide();
    // complete is !writing, so the characters held back at the end are settled once writing stops.
    answer_->follow(answer, revision, entries, !writing);
    answer_->show();
}

const std::set<std::int64_t>& AnswerCard::citedNumbers() const { return answer_->citedNumbers(); }

void AnswerCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::withOpacity(Palette::accent(), 0.22), 1));
    painter.setBrush(Qt::NoBrush);
    // The 1px pen is centred on the path, so the half-pixel inset keeps the whole stroke inside
    // the widget.
    painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
}

}  // namespace quillory
