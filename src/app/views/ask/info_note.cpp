/*
 * Lays the note out as one row: a fixed-size info symbol at the top left and a wrapping caption
 * label that takes all the remaining width. text() and setText() read and replace only the label's
 * text.
 */
#include "app/views/ask/info_note.h"

#include "app/look/fonts.h"
#include "app/look/label.h"
#include "app/look/palette.h"
#include "app/look/symbols.h"

#include <QHBoxLayout>

namespace quillory {

InfoNote::InfoNote(const QString& text, QWidget* parent) : QWidget(parent) {
    const QFont caption = Fonts::style(Fonts::TextStyle::caption);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* symbol = new SymbolView(QStringLiteral("info.circle"), Palette::secondary, this);
    symbol->setFont(caption);
    // Fixing the symbol at its size hint keeps it from stretching when the label wraps onto
    // several lines.
    symbol->setFixedSize(symbol->sizeHint());
    // The symbol stands beside the first line, however many lines follow.
    row->addWidget(symbol, 0, Qt::AlignTop);
    text_ = new Label(text, Fonts::size(Fonts::TextStyle::caption), QFont::Normal, Palette::secondary, this);
    text_->setWrapping(true);
    row->addWidget(text_, 1);
}

QString InfoNote::text() const { return text_->text(); }

void InfoNote::setText(const QString& text) { text_->setText(text); }

}  // namespace quillory
