// Application icons: the icon an application's desktop entry names, found through the icon
// theme, or a rounded placeholder (radius 3) in the application's colour, Palette::app().
//
// Which entry an application has is the platform's business: until setEntryIconLookup() wires
// the desktop entries in, every application gets its placeholder.
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace quillory {

namespace AppIcons {

// A bundle identifier (a desktop-file id such as "org.gnome.Nautilus") to the Icon value of
// its desktop entry; absent when it has none.
using EntryIconLookup = std::function<std::optional<QString>(const QString& bundleID)>;
// Replaces the lookup and forgets every icon found so far.
void setEntryIconLookup(EntryIconLookup lookup);

// The icon an Icon value names: an absolute path to an image file, or a name looked up in
// the icon theme and then among /usr/share/pixmaps (a trailing ".png", ".svg" or ".xpm" is
// dropped, as some entries carry one). Null when nothing is found.
QIcon fromIconValue(const QString& value);

// The icon of an application. Each bundle identifier is looked up once for the life of the
// process, a miss included.
std::optional<QIcon> icon(const QString& bundleID);

// Paints the application's icon stretched to `rect`, or its placeholder.
void paint(QPainter& painter, const QRectF& rect, const QString& bundleID, const QString& name);
void paintPlaceholder(QPainter& painter, const QRectF& rect, const QString& name);

}  // namespace AppIcons

// An application's icon or placeholder filling the widget, with the name as its tooltip.
// Its builder frames it (a square).
class AppIcon : public QWidget {
    Q_OBJECT

public:
    AppIcon(const QString& bundleID, const QString& name, QWidget* parent = nullptr);

    void setApplication(const QString& bundleID, const QString& name);
    QString bundleID() const { return bundleID_; }
    QString name() const { return name_; }

    QSize sizeHint() const override { return QSize(16, 16); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString bundleID_;
    QString name_;
};

}  // namespace quillory
