// The pieces the loading, empty, first-run and waiting states stack in their centred columns:
// buttons in the three looks those states use, the explanatory line under a step's button, a
// headline, and a frame that gives one item extra room above or below on top of the column's
// spacing.
#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace quillory {

class SpacedText;

namespace StateItems {

// An accent-filled button ("bordered prominent"); `large` for the one step of the first run.
QPushButton* prominentButton(const QString& title, bool large = false);
// The look's ordinary bordered button.
QPushButton* borderedButton(const QString& title);
// A button that is only its title, in the accent colour at the callout size ("plain").
QPushButton* plainButton(const QString& title);

// The line under a step's main control: caption size, secondary colour, lines centred 4 apart,
// at most 380 wide.
SpacedText* stepNote(const QString& text);

// `item` centred in a frame with `above` and `below` of extra room.
QWidget* padded(QWidget* item, int above, int below = 0);

}  // namespace StateItems
}  // namespace quillory
