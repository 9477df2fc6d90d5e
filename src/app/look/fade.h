// The fade of hover fills and focus rings: a value that eases from where it stands toward 1
// (on) or 0 (off) over 0.12 s, repainting its widget at each step; at once while motion is
// reduced.
//
//   Fade* hover = new Fade(this);             // owned by the widget it repaints
//   hover->setOn(true);                       // on enter
//   Palette::mix(Palette::panel(), Palette::hover(), hover->value());   // while painting
#pragma once

#include <QObject>

class QVariantAnimation;
class QWidget;

namespace quillory {

class Fade : public QObject {
public:
    static constexpr int milliseconds = 120;

    explicit Fade(QWidget* target);

    // 0 off, 1 on, between the two while fading.
    qreal value() const { return value_; }
    // Where it is heading.
    bool isOn() const { return on_; }
    void setOn(bool on);
    // Stands at the end at once, cutting a fade short (a control disabled under the pointer).
    void jump(bool on);

private:
    void show(qreal value);

    QWidget* target_;
    QVariantAnimation* animation_;
    bool on_ = false;
    qreal value_ = 0;
};

}  // namespace quillory
