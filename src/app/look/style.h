// Fusion, drawn closer to today's Linux desktops: flat rounded buttons (an accent fill for
// the default button), filled text fields with an accent focus ring, thin sliders with a
// round knob, slim scroll bars without arrows, and combo boxes drawn as buttons. Everything
// not named here is Fusion's own, drawn from Look's palettes.
//
// A slider whose "controlSize" property is "small" gets a smaller knob.
#pragma once

#include <QProxyStyle>

namespace quillory {

class Style : public QProxyStyle {
    Q_OBJECT

public:
    // Takes ownership of the base style (Fusion).
    explicit Style(QStyle* base);

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

}  // namespace quillory
