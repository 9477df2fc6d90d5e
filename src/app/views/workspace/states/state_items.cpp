/*
 * Free functions that each build one new, unparented widget for the state panes. The caller gives
 * it a parent, usually by adding it to a layout. The three button builders differ only in their
 * default role, flatness, font and colour. stepNote configures a SpacedText, and padded wraps any
 * item in a margin frame.
 */
#include "app/views/workspace/states/state_items.h"

#include "app/look/fonts.h"
#include "app/look/look.h"
#include "app/look/palette.h"
#include "app/views/workspace/states/spaced_text.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quillory::StateItems {
namespace {

constexpr int noteWidth = 380;
constexpr int largeHeight = 34;
constexpr int largeInset = 12;

}  // namespace

QPushButton* prominentButton(const QString& title, bool large) {
    auto* button = new QPushButton(title);
    button->setDefault(true);
    // The button is the default button but not auto-default, so it keeps the default look and
    // focus on another button does not take that role from it.
    button->setAutoDefault(false);
    if (large) {
        button->setFont(Fonts::system(14, QFont::Medium));
        button->setMinimumHeight(largeHeight);
        // The minimum width is read from the hint after the font change. A hint 80 wide gives a
        // minimum of 80 + 2 × 12 = 104.
        button->setMinimumWidth(button->sizeHint().width() + 2 * largeInset);
    }
    return button;
}

QPushButton* borderedButton(const QString& title) {
    auto* button = new QPushButton(title);
    button->setAutoDefault(false);
    return button;
}

QPushButton* plainButton(const QString& title) {
    auto* button = new QPushButton(title);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setFont(Fonts::style(Fonts::TextStyle::callout));
    button->setCursor(Qt::PointingHandCursor);
    // The palette holds the colour as it was read, so this runs now and again on each appearance
    // change.
    const auto colour = [button] {
        QPalette colours = button->palette();
        colours.setColor(QPalette::ButtonText, Palette::accent());
        button->setPalette(colours);
    };
    colour();
    // The button is the context object, so the connection ends when the button is destroyed.
    QObject::connect(&Look::instance(), &Look::appearanceChanged, button, colour);
    return button;
}

SpacedText* stepNote(const QString& text) {
    auto* note = new SpacedText(text, Fonts::style(Fonts::TextStyle::caption), Palette::secondary, 4);
    note->setLargestWidth(noteWidth);
    return note;
}

QWidget* padded(QWidget* item, int above, int below) {
    auto* frame = new QWidget;
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, above, 0, below);
    column->setSpacing(0);
    column->addWidget(item, 0, Qt::AlignHCenter);
    return frame;
}

}  // namespace quillory::StateItems
