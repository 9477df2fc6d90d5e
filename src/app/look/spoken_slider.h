// A slider whose value reaches assistive technologies as it is shown. Its value text ("30
// seconds", "78 percent") is the accessible value text and description, and the number the
// bus reads is the shown number where one fits: a position counts `scale` of it (a position of
// 780 read as 78 with a scale of 0.1), stepped `step` at a time. A change of the text is
// announced as a change of value and of description.
#pragma once

#include <QSlider>
#include <QString>

namespace quillory {

class SpokenSlider : public QSlider {
    Q_OBJECT

public:
    explicit SpokenSlider(const QString& accessibleName, QWidget* parent = nullptr);

    void setValueText(const QString& text);
    QString valueText() const { return valueText_; }

    // The number the bus reads for a position is position * scale, adjusted by `step`.
    void setSpokenScale(double scale, double step);
    double spokenScale() const { return scale_; }
    double spokenStep() const { return step_ > 0 ? step_ : singleStep() * scale_; }

private:
    QString valueText_;
    double scale_ = 1;
    double step_ = 0;
};

}  // namespace quillory
