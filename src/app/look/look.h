// The application's look as a whole: the Fusion style with Quillory's own light and dark
// palettes, the interface fonts, the icon theme and the reduce-motion switch.
//
//   Look::install(Look::FontChoice::desktop);  // once, after the QApplication exists
//   Look::setAppearance(Appearance::dark);     // every widget repaints in the other palette
//
// Widgets read Palette's colours while painting; whatever caches a colour listens to
// appearanceChanged. Which appearance the "system" mode means comes from the platform's
// colour-scheme layer (PortalColorScheme, made before install() replaces the palette).
#pragma once

#include <QObject>
#include <QPalette>

namespace quillory {

enum class Appearance { light, dark };

class Look : public QObject {
    Q_OBJECT

public:
    // The desktop's own fonts, or the fixed fonts of tests and snapshots.
    enum class FontChoice { desktop, fixed };

    // The object that announces appearance changes.
    static Look& instance();

    // Sets the style, palette and fonts of the QApplication and reads the desktop's settings,
    // the text scale among them (read once: views size themselves around their text as they
    // are made). With fixed fonts, motion is reduced, the desktop is not asked and the text
    // scale is `fixedScale`; the fixed family must be installed (std::runtime_error
    // otherwise), so that pictures never fall back silently.
    static void install(FontChoice fonts, qreal fixedScale = 1);

    static Appearance appearance();
    static bool isDark() { return appearance() == Appearance::dark; }
    static void setAppearance(Appearance appearance);

    // The QPalette of an appearance (Fusion draws standard controls from it).
    static QPalette palette(Appearance appearance);

Q_SIGNALS:
    void appearanceChanged(quillory::Appearance appearance);
    // The reduce-motion switch (Motion::setReduced) changed: running animations settle.
    void reducedMotionChanged(bool reduced);

private:
    Look() = default;
};

}  // namespace quillory
