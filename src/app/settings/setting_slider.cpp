#include "app/settings/setting_slider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QSignalBlocker>

#include <algorithm>

namespace quillory {
namespace {

// A slider for assistive technologies whose value text is the row's wording.
class AccessibleSettingSlider : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSettingSlider(SettingSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return slider()->valueText();
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return slider()->value(); }
    void setCurrentValue(const QVariant& value) override { slider()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    SettingSlider* slider() const { return static_cast<SettingSlider*>(widget()); }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    if (className == QLatin1String(SettingSlider::staticMetaObject.className()))
        if (auto* slider = qobject_cast<SettingSlider*>(object)) return new AccessibleSettingSlider(slider);
    return nullptr;
}

}  // namespace

SettingSlider::SettingSlider(const QString& accessibleName, QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(accessibleName);
}

void SettingSlider::setSteps(int count) {
    const QSignalBlocker quiet(this);
    setRange(0, std::max(count - 1, 0));
    setSingleStep(1);
    setPageStep(1);
}

void SettingSlider::showPosition(int position) {
    const QSignalBlocker quiet(this);
    setValue(position);
}

void SettingSlider::setValueText(const QString& text) {
    if (text == valueText_) return;
    valueText_ = text;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value());
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace quillory
