// A shell command shown on one line of monospaced text over a raised, rounded fill. At rest a
// command wider than the field is elided in the middle; while the field has the focus it shows
// the whole command, scrolling, so a drag or Ctrl+A and Ctrl+C select and copy all of it and
// never the ellipsis. It cannot be edited.
#pragma once

#include <QLineEdit>

namespace quillory {

class CommandField : public QLineEdit {
    Q_OBJECT

public:
    explicit CommandField(QWidget* parent = nullptr);

    // Shows `command` from its start.
    void setCommand(const QString& command);
    // What the field paints at rest: the command, elided in the middle to fit.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillory
