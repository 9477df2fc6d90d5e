#include "app/look/snapshot.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QPainter>
#include <QWidget>

#include <stdexcept>

namespace quillory::Snapshot {
namespace {

// Lays the widget out as showing it would, without putting anything on a screen.
void layOut(QWidget* widget) {
    if (!widget->isVisible()) {
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        if (!widget->testAttribute(Qt::WA_Resized)) {
            widget->adjustSize();
            // A wrapping text's preferred width can be wider than the widget may be: take the
            // height for the width it got.
            if (widget->hasHeightForWidth()) widget->resize(widget->width(), widget->heightForWidth(widget->width()));
        }
        widget->show();
    }
    for (int pass = 0; pass < 3; ++pass) {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (widget->layout()) widget->layout()->activate();
    }
}

}  // namespace

QImage render(QWidget* widget, qreal scale) {
    layOut(widget);
    QImage image((QSizeF(widget->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(widget->palette().color(widget->backgroundRole()));
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

QStringList writeLightAndDark(QWidget* widget, const QString& basePath, qreal scale) {
    const Appearance before = Look::appearance();
    QStringList written;
    for (const auto& [appearance, suffix] : {std::pair{Appearance::light, "-light.png"}, std::pair{Appearance::dark, "-dark.png"}}) {
        Look::setAppearance(appearance);
        const QString path = basePath + QLatin1String(suffix);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!render(widget, scale).save(path)) {
            Look::setAppearance(before);
            throw std::runtime_error("Could not write " + path.toStdString());
        }
        written << path;
    }
    Look::setAppearance(before);
    return written;
}

}  // namespace quillory::Snapshot
