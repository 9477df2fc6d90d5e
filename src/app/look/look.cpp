#include "app/look/look.h"

#include "app/look/accent_fill.h"
#include "app/look/desktop_settings.h"
#include "app/look/fonts.h"
#include "app/look/motion.h"
#include "app/look/palette.h"
#include "app/look/style.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontInfo>
#include <QIcon>
#include <QScreen>
#include <QStyleFactory>
#include <QWidget>

#include <stdexcept>

namespace quillory {
namespace {

Appearance current = Appearance::light;

// Palette's colours answer for the appearance in force; this makes another one the
// appearance in force for a moment, without announcing it.
class TemporaryAppearance {
public:
    explicit TemporaryAppearance(Appearance appearance) : previous_(current) { current = appearance; }
    ~TemporaryAppearance() { current = previous_; }
    TemporaryAppearance(const TemporaryAppearance&) = delete;
    TemporaryAppearance& operator=(const TemporaryAppearance&) = delete;

private:
    Appearance previous_;
};

QColor over(const QColor& base, const QColor& layer) {
    const qreal a = layer.alphaF();
    return QColor::fromRgbF(static_cast<float>(base.redF() * (1 - a) + layer.redF() * a),
                            static_cast<float>(base.greenF() * (1 - a) + layer.greenF() * a),
                            static_cast<float>(base.blueF() * (1 - a) + layer.blueF() * a));
}

void applyDesktopFonts() {
    Fonts::setScale(DesktopSettings::instance().textScale());
    const auto family = DesktopSettings::instance().fontFamily();
    // Else the family the platform's default font resolves to (not an alias such as "Sans").
    Fonts::setFamilies(family && Fonts::isInstalled(*family) ? *family : QFontInfo(QApplication::font()).family(),
                       Fonts::monospacedFamily());
}

// The font of what draws without a font of ours (menus, standard dialogs, icon engines): the
// body text, sized in points that come to its pixels on this screen. The SVG renderer sizes
// text by the point size of the font it is handed, which a font sized in pixels lacks: icons
// holding text (xterm's) came out blank, with a "Pixel size <= 0" warning.
QFont applicationFont() {
    QFont font = Fonts::style(Fonts::TextStyle::body);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96;
    font.setPointSizeF(font.pixelSize() * 72 / dpi);
    return font;
}

void applyDesktopMotion() {
    Motion::setReduced(!DesktopSettings::instance().animationsEnabled().value_or(true));
}

// Focus rings show whenever the focus did not come from the pointer: also the first focus of
// a window that opens, not only after a Tab. A click hides them again in that window.
class FocusShown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType()) return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason) return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        window->setAttribute(Qt::WA_KeyboardFocusChange, reason != Qt::MouseFocusReason);
        return false;
    }
};

}  // namespace

Look& Look::instance() {
    static Look look;
    return look;
}

void Look::install(FontChoice fonts, qreal fixedScale) {
    static FocusShown* const focusShown = [] {
        auto* shown = new FocusShown(&instance());
        qApp->installEventFilter(shown);
        return shown;
    }();
    Q_UNUSED(focusShown);
    QApplication::setStyle(new Style(QStyleFactory::create(QStringLiteral("Fusion"))));

    if (fonts == FontChoice::fixed) {
        for (const QString& family : {Fonts::fixedFamily(), Fonts::fixedMonospacedFamily()}) {
            if (!Fonts::isInstalled(family)) {
                throw std::runtime_error("The font " + family.toStdString() +
                                         " is not installed; scripts/install-deps installs it.");
            }
        }
        Fonts::setFamilies(Fonts::fixedFamily(), Fonts::fixedMonospacedFamily());
        Fonts::setScale(fixedScale);
        Motion::setReduced(true);
    } else {
        DesktopSettings& desktop = DesktopSettings::instance();
        applyDesktopFonts();
        applyDesktopMotion();
        // Without a desktop integration Qt knows no icon theme (or only the fallback one).
        const QString known = QIcon::themeName();
        if (const auto theme = desktop.iconTheme(); theme && (known.isEmpty() || known == QLatin1String("hicolor"))) {
            QIcon::setThemeName(*theme);
        }
        QObject::connect(&desktop, &DesktopSettings::changed, &instance(), [] { applyDesktopMotion(); });
    }
    QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    QApplication::setFont(applicationFont());
    QApplication::setPalette(palette(current));
}

Appearance Look::appearance() { return current; }

void Look::setAppearance(Appearance appearance) {
    if (appearance == current) return;
    current = appearance;
    QApplication::setPalette(palette(appearance));
    // Qt tells child widgets; a window that has not been shown yet (or is shown offscreen)
    // may miss it, and its children inherit its palette: tell every window.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QEvent change(QEvent::ApplicationPaletteChange);
        QApplication::sendEvent(window, &change);
    }
    Q_EMIT instance().appearanceChanged(appearance);
}

QPalette Look::palette(Appearance appearance) {
    const TemporaryAppearance scope(appearance);
    const bool dark = appearance == Appearance::dark;
    const QColor window = Palette::window();
    const QColor base = Palette::background();
    const QColor text = Palette::primary();
    const QColor button = dark ? QColor(0x3a, 0x3a, 0x3c) : QColor(0xff, 0xff, 0xff);

    QPalette p;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, over(base, Palette::withOpacity(text, 0.03)));
        p.setColor(group, QPalette::Text, text);
        // 4.5:1 on the wells and fields of both appearances.
        p.setColor(group, QPalette::PlaceholderText, Palette::withOpacity(text, 0.6));
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Light, dark ? button.lighter(130) : button);
        p.setColor(group, QPalette::Midlight, over(button, Palette::withOpacity(text, 0.05)));
        p.setColor(group, QPalette::Mid, over(window, Palette::withOpacity(text, 0.2)));
        p.setColor(group, QPalette::Dark, over(window, Palette::withOpacity(text, 0.3)));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 60));
        p.setColor(group, QPalette::Highlight, Palette::accentFill());
        p.setColor(group, QPalette::HighlightedText, Palette::onAccent());
        p.setColor(group, QPalette::Link, Palette::accent());
        p.setColor(group, QPalette::LinkVisited, Palette::purple());
        p.setColor(group, QPalette::ToolTipBase, dark ? QColor(0x3a, 0x3a, 0x3d) : QColor(0x2e, 0x2e, 0x31));
        p.setColor(group, QPalette::ToolTipText, QColor(0xf4, 0xf4, 0xf5));
    }
    const QColor disabledText = Palette::withOpacity(text, 0.35);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabledText);
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, over(window, Palette::withOpacity(text, 0.25)));
    return p;
}

}  // namespace quillory
