#include "app/look/card.h"

#include "app/look/device_pixels.h"
#include "app/look/shapes.h"

#include <QCache>
#include <QChildEvent>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quillory {
namespace {

// The standard deviation of the Gaussian behind a blur radius: the blur reaches about
// twice the radius, as the radius of a CSS box shadow does.
qreal sigmaOf(qreal blur) { return blur / 2; }

// Three box blurs in a row approach a Gaussian: the widths for a standard deviation.
std::array<int, 3> boxWidths(qreal sigma) {
    const qreal ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const qreal m = std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4 * lower - 4));
    std::array<int, 3> widths{};
    for (int i = 0; i < 3; ++i) widths[static_cast<std::size_t>(i)] = i < m ? lower : upper;
    return widths;
}

// One box blur of `radius` along rows (stride 1) or columns of an alpha plane.
void boxBlur(std::vector<float>& plane, int width, int height, int radius, bool rows) {
    if (radius <= 0) return;
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    const int step = rows ? 1 : width;
    std::vector<float> line(static_cast<std::size_t>(length));
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        const int base = rows ? l * width : l;
        for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = plane[static_cast<std::size_t>(base + i * step)];
        float sum = 0;
        // Outside the plane counts as empty: shadows fade to nothing at the border.
        for (int i = 0; i <= std::min(radius, length - 1); ++i) sum += line[static_cast<std::size_t>(i)];
        for (int i = 0; i < length; ++i) {
            plane[static_cast<std::size_t>(base + i * step)] = sum * scale;
            const int add = i + radius + 1;
            const int drop = i - radius;
            if (add < length) sum += line[static_cast<std::size_t>(add)];
            if (drop >= 0) sum -= line[static_cast<std::size_t>(drop)];
        }
    }
}

// A blurred rounded rectangle in the shadow's colour, on a transparent image of `size`
// device pixels whose shape sits `margin` device pixels inside each edge.
QImage blurredShape(QSize size, int margin, qreal radius, qreal sigma, const QColor& color) {
    QImage shape(size, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(margin, margin, size.width() - 2 * margin,
                                                      size.height() - 2 * margin),
                                               radius),
                         Qt::black);
    }
    const int w = size.width(), h = size.height();
    std::vector<float> plane(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const uchar* row = shape.constScanLine(y);
        for (int x = 0; x < w; ++x) plane[static_cast<std::size_t>(y * w + x)] = row[x] / 255.0f;
    }
    for (const int box : boxWidths(sigma)) {
        boxBlur(plane, w, h, (box - 1) / 2, true);
        boxBlur(plane, w, h, (box - 1) / 2, false);
    }
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    const QRgb opaque = color.rgb();
    const float alpha = color.alphaF();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float a = std::clamp(plane[static_cast<std::size_t>(y * w + x)] * alpha, 0.0f, 1.0f);
            row[x] = qPremultiply(qRgba(qRed(opaque), qGreen(opaque), qBlue(opaque), static_cast<int>(std::lround(a * 255))));
        }
    }
    return out;
}

struct ShadowPixmap {
    QPixmap pixmap;
    int margin = 0;  // device pixels outside the shape
    int corner = 0;  // device pixels of the shape's corner part along each edge
};

// The pixmap of a shadow: one of the smallest size that holds four whole corners, cut into
// nine parts when drawn; a shape too small for that is rendered at its own size.
const ShadowPixmap& shadowPixmap(QSizeF shapeSize, qreal radius, const Shadow& shadow, qreal dpr) {
    static QCache<QString, ShadowPixmap> cache(64);
    const qreal sigma = sigmaOf(shadow.blur) * dpr;
    const int margin = static_cast<int>(std::ceil(3 * sigma)) + 1;
    const int corner = static_cast<int>(std::ceil(radius * 1.6 * dpr)) + 1;
    const int canonical = 2 * corner + 1;
    QSize shape(canonical, canonical);
    const QSize device(static_cast<int>(std::lround(shapeSize.width() * dpr)),
                       static_cast<int>(std::lround(shapeSize.height() * dpr)));
    const bool small = device.width() < canonical || device.height() < canonical;
    if (small) shape = device;
    const QString key = QStringLiteral("%1|%2|%3|%4|%5x%6")
                            .arg(radius)
                            .arg(shadow.blur)
                            .arg(shadow.color.rgba(), 0, 16)
                            .arg(dpr)
                            .arg(small ? shape.width() : 0)
                            .arg(small ? shape.height() : 0);
    if (ShadowPixmap* found = cache.object(key)) return *found;
    auto* made = new ShadowPixmap;
    made->margin = margin;
    made->corner = small ? 0 : corner;
    const QImage image = blurredShape(shape + QSize(2 * margin, 2 * margin), margin, radius * dpr, sigma, shadow.color);
    made->pixmap = QPixmap::fromImage(image);
    made->pixmap.setDevicePixelRatio(dpr);
    cache.insert(key, made);
    return *cache.object(key);
}

// The backdrop of a card: a sibling just under the content that paints its shadow and fill.
class CardBackdrop : public QWidget {
public:
    CardBackdrop(QWidget* content, qreal radius, ColorRole fill)
        : QWidget(content->parentWidget()), content_(content), radius_(radius), fill_(fill) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        follow();
    }

    // Keeps the backdrop under the content, around its geometry, and as visible as it is.
    void follow() {
        if (!content_) return;
        if (parentWidget() != content_->parentWidget()) setParent(content_->parentWidget());
        if (!parentWidget()) {
            hide();
            return;
        }
        const QMarginsF extent = Card::shadow().extent();
        const QMargins whole(static_cast<int>(std::ceil(extent.left())), static_cast<int>(std::ceil(extent.top())),
                             static_cast<int>(std::ceil(extent.right())),
                             static_cast<int>(std::ceil(extent.bottom())));
        setGeometry(content_->geometry().marginsAdded(whole));
        margins_ = whole;
        stackUnder(content_);
        setVisible(!content_->isHidden());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Card::paintBackground(painter, QRectF(rect().marginsRemoved(margins_)), radius_, fill_());
    }

private:
    QPointer<QWidget> content_;
    qreal radius_;
    ColorRole fill_;
    QMargins margins_;
};

// The stroke of a card: a child of the content over everything else in it.
class CardBorder : public QWidget {
public:
    CardBorder(QWidget* content, qreal radius) : QWidget(content), radius_(radius) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(content->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Card::paintBorder(painter, QRectF(rect()), radius_);
    }

private:
    qreal radius_;
};

// Keeps a card's backdrop and border in step with its content.
class CardFollower : public QObject {
public:
    CardFollower(QWidget* content, qreal radius, ColorRole fill)
        : QObject(content), content_(content), backdrop_(new CardBackdrop(content, radius, fill)),
          border_(new CardBorder(content, radius)) {
        content->installEventFilter(this);
        border_->raise();
    }

    ~CardFollower() override { delete backdrop_.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != content_) return false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            if (backdrop_) backdrop_->follow();
            break;
        case QEvent::Resize:
            if (backdrop_) backdrop_->follow();
            if (border_) border_->setGeometry(content_->rect());
            break;
        case QEvent::ChildAdded:
        case QEvent::ChildPolished:
            if (border_ && static_cast<QChildEvent*>(event)->child() != border_) border_->raise();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* content_;
    QPointer<CardBackdrop> backdrop_;
    QPointer<CardBorder> border_;
};

}  // namespace

QMarginsF Shadow::extent() const {
    const qreal reach = 3 * sigmaOf(blur) + 1;
    return QMarginsF(std::max(0.0, reach - offset.x()), std::max(0.0, reach - offset.y()),
                     std::max(0.0, reach + offset.x()), std::max(0.0, reach + offset.y()));
}

void paintShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const Shadow& shadow) {
    if (rect.isEmpty() || shadow.color.alpha() == 0) return;
    const qreal dpr = devicePixels(painter);
    const ShadowPixmap& made = shadowPixmap(rect.size(), cornerRadius, shadow, dpr);
    const QPixmap& pixmap = made.pixmap;
    const qreal m = made.margin / dpr;
    const QRectF target = rect.translated(shadow.offset).adjusted(-m, -m, m, m);
    if (made.corner == 0) {
        painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
        return;
    }
    // Nine parts: the corners as they are, the edges and middle stretched.
    const qreal part = made.margin + made.corner;  // device pixels
    const qreal logical = part / dpr;
    const qreal sw = pixmap.width(), sh = pixmap.height();
    const std::array<qreal, 4> sx{0, part, sw - part, sw};
    const std::array<qreal, 4> sy{0, part, sh - part, sh};
    const std::array<qreal, 4> tx{target.left(), target.left() + logical, target.right() - logical, target.right()};
    const std::array<qreal, 4> ty{target.top(), target.top() + logical, target.bottom() - logical, target.bottom()};
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            const QRectF to(QPointF(tx[column], ty[row]), QPointF(tx[column + 1], ty[row + 1]));
            const QRectF from(QPointF(sx[column], sy[row]), QPointF(sx[column + 1], sy[row + 1]));
            if (to.width() > 0 && to.height() > 0) painter.drawPixmap(to, pixmap, from);
        }
    }
}

namespace Card {

Shadow shadow() {
    QColor black(0, 0, 0);
    black.setAlphaF(0.07f);
    return Shadow{black, 4, QPointF(0, 1)};
}

void paintBackground(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& fill) {
    paintShadow(painter, rect, cornerRadius, shadow());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rect, cornerRadius), fill);
    painter.restore();
}

void paintBorder(QPainter& painter, const QRectF& rect, qreal cornerRadius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Inside the edge: the stroke's centre line runs half its width in from the shape.
    const qreal inset = borderWidth / 2;
    QPen pen(Palette::withOpacity(Palette::edge(), 0.5), borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, cornerRadius - inset)));
    painter.restore();
}

}  // namespace Card

void card(QWidget* content, qreal cornerRadius, ColorRole fill) {
    content->setAutoFillBackground(false);
    new CardFollower(content, cornerRadius, fill);
}

}  // namespace quillory
