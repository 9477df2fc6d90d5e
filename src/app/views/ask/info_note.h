// A quiet sentence with the "info.circle" symbol before it, in the caption font and the
// secondary colour, wrapping onto as many lines as it needs: why answers cannot be written.
#pragma once

#include <QWidget>

namespace quillory {

class Label;

class InfoNote : public QWidget {
    Q_OBJECT

public:
    explicit InfoNote(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

private:
    Label* text_;
};

}  // namespace quillory
