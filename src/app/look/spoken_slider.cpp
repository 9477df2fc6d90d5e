/*
 * Gives SpokenSlider an accessible interface of its own. The first SpokenSlider constructed
 * installs a factory that answers for SpokenSlider objects with an interface reporting the
 * slider's value text and its positions scaled into shown numbers. setValueText stores the text
 * and, only while accessibility is active, posts a value change and a description change so the
 * new text is announced.
 */
#include "app/look/spoken_slider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

#include <cmath>

namespace quillory {
namespace {

class AccessibleSpokenSlider : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSpokenSlider(SpokenSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        // Value and description both give the value text while it is set; an empty text falls back
        // to what the plain widget interface reports.
        if (kind == QAccessible::Value && !slider()->valueText().isEmpty()) return slider()->valueText();
        if (kind == QAccessible::Description && !slider()->valueText().isEmpty()) return slider()->valueText();
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return spoken(slider()->value()); }
    void setCurrentValue(const QVariant& value) override {
        // The reverse of spoken(): a requested 78 with a scale of 0.1 becomes lround(78 / 0.1) =
        // 780 as a position.
        slider()->setValue(static_cast<int>(std::lround(value.toDouble() / slider()->spokenScale())));
    }
    QVariant maximumValue() const override { return spoken(slider()->maximum()); }
    QVariant minimumValue() const override { return spoken(slider()->minimum()); }
    QVariant minimumStepSize() const override { return slider()->spokenStep(); }

private:
    SpokenSlider* slider() const { return static_cast<SpokenSlider*>(widget()); }
    double spoken(int position) const { return position * slider()->spokenScale(); }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    if (className == QLatin1String(SpokenSlider::staticMetaObject.className()))
        if (auto* slider = qobject_cast<SpokenSlider*>(object)) return new AccessibleSpokenSlider(slider);
    // Null for every other object, so other factories and Qt's own interfaces handle them.
    return nullptr;
}

}  // namespace

SpokenSlider::SpokenSlider(const QString& accessibleName, QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // A function-local static is initialised once per process, so the factory is installed by the
    // first slider only, however many are built.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(accessibleName);
}

void SpokenSlider::setValueText(const QString& text) {
    // Identical text returns early, so repeating the same text posts no events.
    if (text == valueText_) return;
    valueText_ = text;
    if (QAccessible::isActive()) {
        // The event carries the raw position; readers get the scaled number and text through the
        // interface above.
        QAccessibleValueChangeEvent changed(this, value());
        QAccessible::updateAccessibility(&changed);
        QAccessibleEvent description(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&description);
    }
}

void SpokenSlider::setSpokenScale(double scale, double step) {
    scale_ = scale;
    step_ = step;
}

}  // namespace quillory
