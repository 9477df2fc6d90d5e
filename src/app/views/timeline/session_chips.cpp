/*
 * Implements the two chip kinds of the card on top of SessionButton. Each chip measures the whole
 * of its text, can be narrowed by the card, and paints with the base's pressed opacity and focus
 * ring. An application chip's click toggles the model's application filter, and a keyword chip's
 * click sets the model's query to its word. setNameWidth() and setMaxWidth() resize the chip to
 * its sizeHint(), and the card then reads that width back to place the next item.
 */
#include "app/views/timeline/session_chips.h"

#include "app/look/app_icon.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/model/app_model.h"
#include "app/views/timeline/session_look.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillory {
namespace {

// Rounded up, so a width taken from here never cuts the text it measured.
int textWidth(const QFont& font, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

}  // namespace

AppChip::AppChip(const SessionApp& app, AppModel& model, QWidget* parent)
    : SessionButton(tr("Show only %1").arg(QString::fromStdString(app.name)),
                    tr("Show only %1").arg(QString::fromStdString(app.name)),
                    [model = &model, name = app.name] { model->setAppFilter(toggled(model->appFilter(), name)); }, parent),
      app_(app), nameWidth_(0) {
    setFont(SessionLook::appFont());
    // The chip starts with room for its whole name until the card narrows it.
    nameWidth_ = textWidth(font(), QString::fromStdString(app_.name));
    resize(sizeHint());
}

// The same for every chip, so the card can compute its height before any chip exists.
int AppChip::height() { return std::max(iconSide, SessionLook::lineHeight(SessionLook::appFont())); }

int AppChip::naturalWidth() const { return iconSide + iconGap + textWidth(font(), QString::fromStdString(app_.name)); }

void AppChip::setNameWidth(int width) {
    // Clamped between 0 and the whole name. For a name 100 wide, 75 gives 75, -5 gives 0, and 200
    // gives 100.
    nameWidth_ = std::max(0, std::min(width, naturalWidth() - iconSide - iconGap));
    resize(sizeHint());
    update();
}

std::optional<std::string> AppChip::toggled(const std::optional<std::string>& filter, const std::string& name) {
    // With the filter on "Mail", a click on the "Mail" chip lifts it; with no filter or any other
    // one, the click sets "Mail".
    if (filter == name) return std::nullopt;
    return name;
}

QSize AppChip::sizeHint() const { return QSize(iconSide + iconGap + nameWidth_, height()); }

void AppChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(faceOpacity());
    const QString name = QString::fromStdString(app_.name);
    const QRectF icon(0, (this->height() - iconSide) / 2.0, iconSide, iconSide);
    AppIcons::paint(painter, icon, QString::fromStdString(app_.bundleID), name);
    painter.setPen(Palette::primary());
    const QRectF text(iconSide + iconGap, 0, nameWidth_, this->height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font()).elidedText(name, Qt::ElideRight, nameWidth_ + 0.5));
    // The ring is drawn 1 pixel outside the chip, with corners of 4.
    paintFocusRing(painter, continuousRoundedRect(QRectF(rect()).adjusted(-1, -1, 1, 1), 4));
}

KeywordChip::KeywordChip(const QString& keyword, AppModel& model, QWidget* parent)
    : SessionButton(tr("Search for “%1”").arg(keyword), tr("Search for %1").arg(keyword),
                    [model = &model, keyword] { model->setQuery(keyword); }, parent),
      keyword_(keyword), width_(0) {
    setFont(SessionLook::keywordFont());
    width_ = naturalWidth();
    resize(sizeHint());
}

int KeywordChip::height() { return SessionLook::lineHeight(SessionLook::keywordFont()) + 2 * topInset; }

int KeywordChip::naturalWidth() const { return 2 * sideInset + textWidth(font(), keyword_); }

void KeywordChip::setMaxWidth(int width) {
    // Never narrower than the two side insets, never wider than natural. With a natural width of
    // 100 and a room of 60, the chip is 60 wide and its word gets 46.
    width_ = std::max(2 * sideInset, std::min(width, naturalWidth()));
    resize(sizeHint());
    update();
}

QSize KeywordChip::sizeHint() const { return QSize(width_, height()); }

void KeywordChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(faceOpacity());
    const QRectF face(rect());
    // A radius of half the height makes round ends.
    const QPainterPath capsule = continuousRoundedRect(face, face.height() / 2);
    painter.fillPath(capsule, Palette::raised());
    painter.setPen(Palette::secondary());
    const QRectF text = face.adjusted(sideInset, 0, -sideInset, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font()).elidedText(keyword_, Qt::ElideRight, text.width() + 0.5));
    paintFocusRing(painter, capsule);
}

}  // namespace quillory
