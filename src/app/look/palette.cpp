/*
 * Keeps one fixed colour table per appearance and answers each named colour from whichever table
 * Look::appearance() picks at the moment of the call. Some names read a table field directly.
 * Others scale the alpha of primary, so hover, panel, raised, separator and edge follow the label
 * colour in both appearances. withOpacity and mix are plain colour arithmetic, also used by Look's
 * QPalette.
 */
#include "app/look/palette.h"

#include "app/look/accent_fill.h"
#include "app/look/look.h"

#include <QByteArray>

#include <array>

namespace quillory::Palette {
namespace {

// One appearance's base colours; most Palette functions read one field of it or derive from one.
struct Colors {
    QColor primary;
    QColor secondary;
    QColor tertiary;
    QColor background;
    QColor window;
    QColor sidebar;
    QColor controlBackground;
    QColor accent;
    QColor onAccent;
    QColor lifted;
    QColor red;
    QColor blue;
    QColor teal;
    QColor orange;
    QColor purple;
    QColor green;
    QColor pink;
};

// Builds an opaque colour, then sets its alpha as a fraction: rgba(0, 0, 0, 0.85) is black at 85
// percent.
QColor rgba(int r, int g, int b, qreal alpha) {
    QColor c(r, g, b);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

// GNOME's colours, darker where they carry text on a light background and lighter on a
// dark one, so that tinted text stays readable in both.
const Colors& light() {
    // A function-local static, built on the first call; later calls return the same table.
    static const Colors colors{
        .primary = rgba(0, 0, 0, 0.85),
        .secondary = rgba(0, 0, 0, 0.55),
        .tertiary = rgba(0, 0, 0, 0.3),
        .background = QColor(0xff, 0xff, 0xff),
        .window = QColor(0xf6, 0xf6, 0xf7),
        .sidebar = QColor(0xeb, 0xeb, 0xed),
        .controlBackground = QColor(0xff, 0xff, 0xff),
        .accent = QColor(0x1c, 0x71, 0xd8),
        .onAccent = QColor(0xff, 0xff, 0xff),
        .lifted = QColor(0xff, 0xff, 0xff),
        .red = QColor(0xc0, 0x1c, 0x28),
        .blue = QColor(0x35, 0x84, 0xe4),
        .teal = QColor(0x21, 0x90, 0xa4),
        .orange = QColor(0xd8, 0x5d, 0x00),
        .purple = QColor(0x91, 0x41, 0xac),
        .green = QColor(0x26, 0xa2, 0x69),
        .pink = QColor(0xd5, 0x61, 0x99),
    };
    return colors;
}

const Colors& dark() {
    static const Colors colors{
        .primary = rgba(255, 255, 255, 0.88),
        .secondary = rgba(255, 255, 255, 0.55),
        .tertiary = rgba(255, 255, 255, 0.3),
        .background = QColor(0x1e, 0x1e, 0x1e),
        .window = QColor(0x24, 0x24, 0x24),
        .sidebar = QColor(0x2b, 0x2b, 0x2e),
        .controlBackground = QColor(0x30, 0x30, 0x32),
        .accent = QColor(0x4a, 0x94, 0xee),
        .onAccent = QColor(0xff, 0xff, 0xff),
        .lifted = rgba(255, 255, 255, 0.16),
        .red = QColor(0xff, 0x6b, 0x5e),
        .blue = QColor(0x4a, 0x94, 0xee),
        .teal = QColor(0x2a, 0xaa, 0xc0),
        .orange = QColor(0xff, 0x9a, 0x3d),
        .purple = QColor(0xb3, 0x6b, 0xd0),
        .green = QColor(0x4c, 0xd1, 0x8b),
        .pink = QColor(0xe8, 0x7a, 0xb0),
    };
    return colors;
}

// Chosen at each call rather than cached, so a change of appearance shows on the next paint.
const Colors& current() {
    return Look::appearance() == Appearance::dark ? dark() : light();
}

}  // namespace

// Multiplies rather than replaces the alpha. Light primary has alpha 0.85, so hover's
// withOpacity(primary, 0.07) comes to about 0.06.
QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// Interpolates each channel linearly, alpha included. For example, mix(black, white, 0.25) gives
// channels of 0.25. Both inputs are converted to RGB first, so colours in another spec still mix
// channel by channel.
QColor mix(const QColor& from, const QColor& to, qreal t) {
    const auto channel = [t](float a, float b) { return a + (b - a) * float(t); };
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()), channel(a.blueF(), b.blueF()),
                            channel(a.alphaF(), b.alphaF()));
}

QColor background() { return current().background; }
// These scale primary's alpha, so they darken the background in light and lighten it in dark.
QColor panel() { return withOpacity(current().primary, 0.04); }
QColor raised() { return withOpacity(current().primary, 0.1); }
QColor hover() { return withOpacity(current().primary, 0.07); }
QColor secondary() { return current().secondary; }
QColor accent() { return current().accent; }
QColor live() { return current().green; }
// waiting and warning resolve to the same orange.
QColor waiting() { return current().orange; }
QColor warning() { return current().orange; }
QColor edge() { return withOpacity(current().primary, 0.12); }
QColor lifted() { return current().lifted; }

QColor app(const QString& name) {
    // The array's order decides which colour an index picks, so reordering it changes every
    // application's colour.
    static constexpr std::array<ColorRole, 6> colors{blue, teal, orange, purple, green, pink};
    const QByteArray bytes = name.toUtf8();
    std::size_t index = 0;
    // Reducing modulo 6 at each byte gives the same index as the whole sum modulo 6, without
    // overflow. For "ab", (0 + 97) % 6 = 1, then (1 + 98) % 6 = 3, which is purple.
    for (const char byte : bytes) index = (index + static_cast<unsigned char>(byte)) % colors.size();
    return colors[index]();
}

QColor primary() { return current().primary; }
QColor tertiary() { return current().tertiary; }
QColor window() { return current().window; }
QColor sidebar() { return current().sidebar; }
QColor controlBackground() { return current().controlBackground; }
QColor separator() { return withOpacity(current().primary, 0.1); }
QColor onAccent() { return current().onAccent; }
// In dark, the accent fill is a fixed blue darker than the dark table's accent; in light, it is
// the accent itself.
QColor accentFill() { return Look::isDark() ? QColor(0x2f, 0x6f, 0xc4) : current().accent; }

QColor red() { return current().red; }
QColor blue() { return current().blue; }
QColor teal() { return current().teal; }
QColor orange() { return current().orange; }
QColor purple() { return current().purple; }
QColor green() { return current().green; }
QColor pink() { return current().pink; }

}  // namespace quillory::Palette
