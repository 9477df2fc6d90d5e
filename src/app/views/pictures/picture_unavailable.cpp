/*
 * Draws what a picture view shows when it has no picture: a rounded backing whose fill and edge
 * follow the light or dark appearance, with the photo symbol, a translated title and a translated
 * reason stacked on it as one centred block. paint() first measures the wrapped title and reason.
 * It then stacks the symbol, both texts and the gaps between them, starting from a top chosen so
 * that their total height is centred in the given rectangle. It saves and restores the painter
 * around its work, so the caller's pen, font and hints come back unchanged.
 */
#include "app/views/pictures/picture_unavailable.h"

#include "app/look/fonts.h"
#include "app/look/look.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/symbols.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace quillory::PictureUnavailable {
namespace {

// Layout sizes: the symbol's side, the gap under it (halved between title and reason), the widest
// the texts may wrap to, and the margin kept from the left and right of the rect.
constexpr qreal symbolSide = 44;
constexpr qreal gap = 10;
constexpr qreal widestText = 340;
constexpr qreal padding = 20;

}  // namespace

QString title() { return QCoreApplication::translate("PictureUnavailable", "Screenshot unavailable"); }

QString description(Reason reason) {
    switch (reason) {
    case Reason::otherKey:
        return QCoreApplication::translate("PictureUnavailable",
                                           "This screenshot was sealed with another key and cannot be opened "
                                           "with this one.");
    case Reason::keyWithheld:
        // The key is the same one, held back: the next start asks the keyring again.
        return QCoreApplication::translate("PictureUnavailable",
                                           "The keyring has not given Quillory its key this time. Quit Quillory, "
                                           "open it again and unlock the keyring when it asks.");
    case Reason::notAPicture:
        return QCoreApplication::translate("PictureUnavailable",
                                           "The file in the library folder is not a picture Quillory saved.");
    // Missing breaks out to the text after the switch, which any value not listed also gets.
    case Reason::missing:
        break;
    }
    return QCoreApplication::translate("PictureUnavailable",
                                       "The image may have been moved or removed from the library folder.");
}

QColor backing() { return Look::appearance() == Appearance::dark ? QColor(0, 0, 0, 102) : Palette::window(); }

void paint(QPainter& painter, const QRectF& rect, Reason reason) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(rect, 9);
    painter.fillPath(shape, backing());
    // Only the light appearance gets the hairline edge; the dark backing is drawn without one.
    if (Look::appearance() != Appearance::dark) painter.strokePath(shape, QPen(Palette::edge(), 1));

    const QFont titleFont = Fonts::system(17, QFont::DemiBold);
    const QFont bodyFont = Fonts::system(13);
    // The text column is at most widestText wide, else the rect less both margins, and never
    // negative: a 300-wide rect gives min(340, 260) = 260, and a 30-wide one gives 0.
    const qreal width = std::max<qreal>(0, std::min(widestText, rect.width() - 2 * padding));
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    // The box is 10,000 tall so that word wrap lays out every line and the measured height is what
    // the wrapped text needs.
    const QRectF titleBox = QFontMetricsF(titleFont).boundingRect(QRectF(0, 0, width, 10'000), flags, title());
    const QRectF bodyBox = QFontMetricsF(bodyFont).boundingRect(QRectF(0, 0, width, 10'000), flags, description(reason));
    // For example, a 24-high title and a 36-high reason give 44 + 10 + 24 + 5 + 36 = 119, so the
    // block starts 59.5 above the rect's centre.
    const qreal height = symbolSide + gap + titleBox.height() + gap / 2 + bodyBox.height();
    qreal top = rect.center().y() - height / 2;
    const qreal left = rect.center().x() - width / 2;

    Symbols::paint(painter, QRectF(rect.center().x() - symbolSide / 2, top, symbolSide, symbolSide),
                   QStringLiteral("photo"), static_cast<int>(symbolSide), Palette::secondary());
    top += symbolSide + gap;
    painter.setFont(titleFont);
    painter.setPen(Palette::primary());
    painter.drawText(QRectF(left, top, width, titleBox.height()), flags, title());
    // The reason starts half a gap under the title's measured height, so the two texts read as one
    // group below the symbol.
    top += titleBox.height() + gap / 2;
    painter.setFont(bodyFont);
    painter.setPen(Palette::secondary());
    painter.drawText(QRectF(left, top, width, bodyBox.height()), flags, description(reason));
    painter.restore();
}

}  // namespace quillory::PictureUnavailable
