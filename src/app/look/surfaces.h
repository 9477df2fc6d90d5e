// The surfaces of the settings window:
//   Panel       a card of rows, with an optional title above it and an optional note below
//   Row         a title, an optional subtitle under it and a control at the trailing end
//   RowDivider  the hairline between rows, starting where the rows' texts start
//   RangeRow    a title with its value, a slider, and the labels of the slider's two ends
//   Note        a line of explanation led by a coloured symbol, with an optional trailing text
// They hold no state of their own and touch no model: the controls and texts come from the
// caller, who puts a RowDivider between neighbouring rows. Subtitles and notes wrap onto as
// many lines as they need and make their row taller; nothing is cut off.
//
//   auto* panel = new Panel(tr("Capture"), std::nullopt, {
//       new Row(tr("Record at login"), tr("Starts with your session."), new Switch),
//       new RowDivider,
//       new RangeRow(tr("Interval"), tr("30 seconds"), tr("5 s"), tr("5 min"), slider),
//   });
#pragma once

#include "app/look/label.h"
#include "app/look/palette.h"

#include <QList>
#include <QWidget>

#include <optional>

class QSlider;
class QVBoxLayout;

namespace quillory {

class DigitLabel;
class SymbolView;

class Panel : public QWidget {
    Q_OBJECT

public:
    Panel(const std::optional<QString>& title, const std::optional<QString>& note, const QList<QWidget*>& rows = {},
          QWidget* parent = nullptr);

    // Appends a row (or divider, or note) to the card.
    void addRow(QWidget* row);
    // Replaces the note under the card; none removes it (the room for the card's shadow
    // stays).
    void setNote(const std::optional<QString>& note);
    // The card that holds the rows.
    QWidget* card() const { return card_; }
    Label* titleLabel() const { return title_; }
    Label* noteLabel() const { return note_; }

    // The room a panel keeps beside and below its card for the card's shadow, inside its own
    // rectangle: the card's left edge lies this far in from the panel's. Subtract it from the
    // window's padding to line the card up with other content.
    static int shadowRoom();

private:
    QWidget* card_;
    QVBoxLayout* layout_;
    QVBoxLayout* rows_;
    Label* title_ = nullptr;
    Label* note_ = nullptr;
};

class Row : public QWidget {
    Q_OBJECT

public:
    // A control without an accessible name of its own takes the title as its name.
    Row(const QString& title, const std::optional<QString>& subtitle, QWidget* control, QWidget* parent = nullptr);

    Label* titleLabel() const { return title_; }
    Label* subtitleLabel() const { return subtitle_; }
    QWidget* control() const { return control_; }

private:
    Label* title_;
    Label* subtitle_ = nullptr;
    QWidget* control_;
};

class RowDivider : public QWidget {
    Q_OBJECT

public:
    explicit RowDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class RangeRow : public QWidget {
    Q_OBJECT

public:
    // The slider is drawn at the small control size and named by the title for assistive
    // technologies when it has no name of its own.
    RangeRow(const QString& title, const QString& value, const QString& from, const QString& to, QSlider* slider,
             QWidget* parent = nullptr);

    // The value as the caller words it, shown verbatim with digits of equal width.
    void setValue(const QString& value);
    QString value() const;
    QSlider* slider() const { return slider_; }

private:
    DigitLabel* value_;
    QSlider* slider_;
};

class Note : public QWidget {
    Q_OBJECT

public:
    Note(const QString& text, const QString& symbol, ColorRole tone, const std::optional<QString>& trailing = std::nullopt,
         QWidget* parent = nullptr);

    void setText(const QString& text);
    void setSymbol(const QString& symbol);
    void setTone(ColorRole tone);
    void setTrailing(const std::optional<QString>& trailing);

    Label* textLabel() const { return text_; }
    Label* trailingLabel() const { return trailing_; }
    SymbolView* symbolView() const { return symbol_; }

private:
    SymbolView* symbol_;
    Label* text_;
    Label* trailing_;
};

}  // namespace quillory
