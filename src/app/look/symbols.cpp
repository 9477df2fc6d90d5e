/*
 * Loads each symbol's SVG from the compiled-in resources once, keeps its renderer in a table for
 * the life of the program, and turns it into pixmaps tinted by coverage, cached by name, side,
 * colour and device pixel ratio. paint places such a pixmap on whole device pixels. The icon
 * engine and SymbolView both draw through paint and read their colour role at each paint, so they
 * follow the appearance. Every lookup first makes sure the resources are registered.
 */
#include "app/look/symbols.h"

#include "app/look/device_pixels.h"
#include "app/look/fonts.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <memory>

// Resources of a static library are registered by hand, outside any namespace.
static void registerSymbolResources() { Q_INIT_RESOURCE(symbols); }

namespace quillory {
namespace Symbols {
namespace {

QString pathOf(const QString& name) { return QStringLiteral(":/symbols/%1.svg").arg(name); }

void ensureResources() {
    // A function-local static is initialised only once, so the resources are registered on the
    // first call and never again.
    static const bool registered = (registerSymbolResources(), true);
    (void)registered;
}

QSvgRenderer* renderer(const QString& name) {
    ensureResources();
    // Misses are stored too, as a null renderer, so a missing or broken file is checked only once.
    // Entries are only ever added, so the returned pointer stays valid.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    const auto found = renderers.constFind(name);
    if (found != renderers.constEnd()) return found->get();
    std::shared_ptr<QSvgRenderer> made;
    if (QFile::exists(pathOf(name))) {
        made = std::make_shared<QSvgRenderer>(pathOf(name));
        // An SVG that fails to parse counts as an unknown name.
        if (!made->isValid()) made.reset();
    }
    renderers.insert(name, made);
    return made.get();
}

}  // namespace

bool exists(const QString& name) { return renderer(name) != nullptr; }

QStringList names() {
    ensureResources();
    QStringList all;
    for (const QString& file : QDir(QStringLiteral(":/symbols")).entryList({QStringLiteral("*.svg")}, QDir::Files)) {
        all << file.chopped(4);
    }
    return all;
}

QPixmap pixmap(const QString& name, int side, const QColor& color, qreal devicePixelRatio) {
    QSvgRenderer* svg = renderer(name);
    if (!svg || side <= 0) return {};
    // The colour goes in as hex ARGB, so two tints that differ only in alpha get separate entries,
    // e.g. "symbol|pause.fill|16|ff000000|2".
    const QString key = QStringLiteral("symbol|%1|%2|%3|%4").arg(name).arg(side).arg(color.rgba(), 0, 16).arg(devicePixelRatio);
    QPixmap found;
    if (QPixmapCache::find(key, &found)) return found;
    // For example, a side of 16 at ratio 1.5 gives 24 device pixels, and a side of 13 at ratio
    // 1.25 gives 16.25, which rounds to 16.
    const int pixels = static_cast<int>(std::lround(side * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg->render(&painter, QRectF(0, 0, pixels, pixels));
        // Keep the drawing's coverage, take the colour from the tint.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap made = QPixmap::fromImage(image);
    // With the ratio set, the pixmap covers `side` logical pixels when drawn, not `pixels`.
    made.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, made);
    return made;
}

void paint(QPainter& painter, const QRectF& box, const QString& name, int side, const QColor& color) {
    const qreal dpr = devicePixels(painter);
    const QPixmap symbol = pixmap(name, side, color, dpr);
    if (symbol.isNull()) return;
    // Whole device pixels keep the drawing sharp.
    const qreal x = std::round((box.center().x() - side / 2.0) * dpr) / dpr;
    const qreal y = std::round((box.center().y() - side / 2.0) * dpr) / dpr;
    painter.drawPixmap(QPointF(x, y), symbol);
}

namespace {

class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(const QString& name, ColorRole color) : name_(name), color_(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // The role is called at each paint, so the colour is the current one. The disabled fade
        // applies on top of it.
        const QColor color = mode == QIcon::Disabled ? Palette::withOpacity(color_(), 0.35) : color_();
        // The shorter edge sets the side, so the symbol fits a rect that is not square.
        Symbols::paint(*painter, QRectF(rect), name_, std::min(rect.width(), rect.height()), color);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // The pixmap made here has ratio 1. The icon state is passed through but paint ignores it.
        QPixmap out(size);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return out;
    }

    QIconEngine* clone() const override { return new SymbolIconEngine(name_, color_); }

private:
    QString name_;
    ColorRole color_;
};

}  // namespace

QIcon icon(const QString& name, ColorRole color) {
    // An unknown name gives a null icon rather than an engine that would draw nothing.
    if (!exists(name)) return {};
    return QIcon(new SymbolIconEngine(name, color));
}

}  // namespace Symbols

SymbolView::SymbolView(const QString& name, ColorRole color, QWidget* parent)
    : QWidget(parent), name_(name), color_(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setName(const QString& name) {
    // Skips the repaint when nothing changes. setColor repaints every time.
    if (name == name_) return;
    name_ = name;
    update();
}

void SymbolView::setColor(ColorRole color) {
    color_ = color;
    update();
}

void SymbolView::setSide(int side) {
    side_ = side;
    // sizeHint depends on the side, so layouts have to be told.
    updateGeometry();
    update();
}

// Any side of 0 or less falls back to the font's symbol size.
int SymbolView::side() const { return side_ > 0 ? side_ : Fonts::symbolSize(font()); }

QSize SymbolView::sizeHint() const { return QSize(side(), side()); }

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Symbols::paint(painter, QRectF(rect()), name_, side(), color_());
}

}  // namespace quillory
