/*
 * Finds an application's icon through a replaceable lookup from bundle identifier to its desktop
 * entry's Icon value, then turns that value into a QIcon. Each result, a miss included, is cached
 * in a process-wide hash until the lookup is replaced. Painting draws the found icon at the
 * painter's device pixel ratio, or else the coloured placeholder. AppIcon stores an identifier and
 * name and repaints from them.
 */
#include "app/look/app_icon.h"

#include "app/look/device_pixels.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>

namespace quillory {
namespace AppIcons {
namespace {

EntryIconLookup& entryLookup() {
    static EntryIconLookup lookup;
    return lookup;
}

// A miss is stored as nullopt, so a failed lookup is not tried again.
QHash<QString, std::optional<QIcon>>& found() {
    static QHash<QString, std::optional<QIcon>> icons;
    return icons;
}

}  // namespace

void setEntryIconLookup(EntryIconLookup lookup) {
    entryLookup() = std::move(lookup);
    // Cached results came from the old lookup, so they are dropped.
    found().clear();
}

QIcon fromIconValue(const QString& value) {
    if (value.isEmpty()) return {};
    if (QFileInfo(value).isAbsolute()) return QFileInfo::exists(value) ? QIcon(value) : QIcon();
    QString name = value;
    // Each extension is four characters, so chop(4) removes exactly it: "firefox.png" becomes
    // "firefox".
    for (const char* extension : {".png", ".svg", ".xpm"}) {
        if (name.endsWith(QLatin1String(extension))) name.chop(4);
    }
    // A name with a slash is a relative path, which is neither a theme name nor a pixmap name.
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return {};
    const QIcon themed = QIcon::fromTheme(name);
    if (!themed.isNull()) return themed;
    // SVG is tried before PNG, and PNG before XPM.
    for (const char* extension : {".svg", ".png", ".xpm"}) {
        const QString path = QStringLiteral("/usr/share/pixmaps/") + name + QLatin1String(extension);
        if (QFileInfo::exists(path)) return QIcon(path);
    }
    return {};
}

std::optional<QIcon> icon(const QString& bundleID) {
    auto& icons = found();
    const auto known = icons.constFind(bundleID);
    if (known != icons.constEnd()) return *known;
    std::optional<QIcon> result;
    if (entryLookup()) {
        if (const auto value = entryLookup()(bundleID)) {
            const QIcon made = fromIconValue(*value);
            // A null icon is stored as a miss, the same as an entry with no Icon value.
            if (!made.isNull()) result = made;
        }
    }
    icons.insert(bundleID, result);
    return result;
}

void paintPlaceholder(QPainter& painter, const QRectF& rect, const QString& name) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rect, 3), Palette::app(name));
    painter.restore();
}

void paint(QPainter& painter, const QRectF& rect, const QString& bundleID, const QString& name) {
    const auto found = icon(bundleID);
    if (!found) {
        paintPlaceholder(painter, rect, name);
        return;
    }
    const qreal dpr = devicePixels(painter);
    // The pixmap is asked for at the device pixel ratio so it stays sharp on high-density screens.
    const QPixmap pixmap = found->pixmap(rect.size().toSize(), dpr);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect, pixmap, QRectF(pixmap.rect()));
    painter.restore();
}

}  // namespace AppIcons

AppIcon::AppIcon(const QString& bundleID, const QString& name, QWidget* parent) : QWidget(parent) {
    setApplication(bundleID, name);
}

void AppIcon::setApplication(const QString& bundleID, const QString& name) {
    bundleID_ = bundleID;
    name_ = name;
    setToolTip(name);
    setAccessibleName(name);
    update();
}

void AppIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    AppIcons::paint(painter, QRectF(rect()), bundleID_, name_);
}

}  // namespace quillory
