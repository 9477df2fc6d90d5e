// The top bar's one field, in its well: the search text in the moments and timeline lenses,
// the question in the ask lens (Return asks it; over a library that could not be opened the
// field is off there, since no question can be asked). Leading symbol, prompt and the accessory at
// its end follow the lens:
//   ask, gathering evidence        a small spinner
//   ask, a question typed          "↩" and the clear button
//   moments/timeline, empty        the key that focuses the field ("Ctrl+F")
//   moments/timeline, text typed   "↑↓ to move" (two or more listed, and only when it fits),
//                                  then the clear button
// A click anywhere on the well puts the focus in the field; the well's ring shows that focus.
// The window's searchFocused follows the field's focus both ways.
#pragma once

#include "app/model/app_model_types.h"

#include <QWidget>

#include <cstddef>
#include <optional>

class QLineEdit;

namespace quillory {

class AppModel;
class Fade;
class Label;
class Spinner;
class SymbolView;
class WorkspaceState;

// Which accessory items the field shows; the move hint still needs room to show.
struct SearchAccessory {
    bool spinner = false;
    bool returnHint = false;
    bool focusHint = false;
    bool moveHint = false;
    bool clear = false;

    static SearchAccessory of(Lens lens, const QString& text, bool isSearchingForAnswer, std::size_t listed);
    bool operator==(const SearchAccessory&) const = default;
};

class SearchWell : public QWidget {
    Q_OBJECT

public:
    static constexpr int narrowest = 150;
    static constexpr int widest = 420;
    static constexpr int wellHeight = 30;
    // The room the field keeps for its text before the move hint gives way.
    static constexpr int fieldRoom = 110;

    SearchWell(AppModel& model, WorkspaceState& state, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    // The accessory the rules give now, and whether the move hint fits and shows.
    const SearchAccessory& accessory() const { return accessory_; }
    bool showsMoveHint() const;
    // The texts of the hints and of the clear button's help.
    static QString focusHintText();
    QWidget* clearButton() const;
    Spinner* spinner() const { return spinner_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void fitMoveHint();
    void focusField();

    AppModel& model_;
    WorkspaceState& state_;
    // The lens the field was last set up for.
    std::optional<Lens> shownLens_;
    // Why the field is off, as last shown.
    std::optional<QString> shownTrouble_;
    SearchAccessory accessory_;
    SymbolView* symbol_;
    QLineEdit* field_;
    Label* returnHint_;
    Label* focusHint_;
    Label* moveHint_;
    QWidget* clear_;
    Spinner* spinner_;
    Fade* ring_;
};

}  // namespace quillory
