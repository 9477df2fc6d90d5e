/*
 * Shows the model's state in a QSystemTrayIcon. update(), run on every model change, refreshes the
 * tooltip and picks a symbol name, but redraws only when that name changes. draw(), also run when
 * the colour scheme changes, renders the current symbol in a colour suited to the scheme. A click
 * opens the TrayMenu's menu.
 */
#include "app/shell/tray_item.h"

#include "app/look/symbols.h"
#include "app/model/app_model.h"
#include "app/shell/tray_menu.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quillory {

namespace {

// The sizes trays ask for.
constexpr int sides[] = {16, 22, 24, 32, 48, 64};

// A near-white glyph for a dark scheme, a near-black one otherwise.
QColor glyphColour(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor(0xf6, 0xf5, 0xf4) : QColor(0x24, 0x1f, 0x31);
}

}  // namespace

TrayItem::TrayItem(AppModel& model, TrayMenu& menu, QObject* parent)
    : QObject(parent), model_(model), menu_(menu), icon_(new QSystemTrayIcon(this)) {
    icon_->setContextMenu(menu_.menu());
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // The context menu already opens on a secondary click; a primary click (Trigger) pops the
        // same menu up at the pointer.
        if (reason == QSystemTrayIcon::Trigger) menu_.menu()->popup(QCursor::pos());
    });
    connect(&model_, &AppModel::changed, this, &TrayItem::update);
    connect(model_.services().colorScheme.get(), &ColorSchemeSource::schemeChanged, this, &TrayItem::draw);
    update();
    icon_->show();
}

TrayItem::~TrayItem() = default;

bool TrayItem::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

QString TrayItem::symbolName(const AppModel& model) {
    // A pause for secure input takes precedence over the recording symbol.
    if (model.secureInputPaused()) return QStringLiteral("lock.circle");
    if (model.isRecording()) return QStringLiteral("record.circle.fill");
    return QStringLiteral("rectangle.stack");
}

QString TrayItem::toolTip(const AppModel& model) {
    const QString status = model.statusShown();
    if (status == AppModel::idleStatus()) return QStringLiteral("Quillory");
    return tr("Quillory\n%1").arg(status);
}

void TrayItem::update() {
    const QString tip = toolTip(model_);
    // The tooltip is set only when its text changes.
    if (tip != icon_->toolTip()) icon_->setToolTip(tip);
    const QString symbol = symbolName(model_);
    // An unchanged symbol skips the redraw; symbol_ starts empty, so the constructor's first
    // update() always draws.
    if (symbol == symbol_) return;
    symbol_ = symbol;
    draw();
}

void TrayItem::draw() {
    const QColor colour = glyphColour(model_.services().colorScheme->scheme());
    QIcon picture;
    // One pixmap per listed size, so the tray can pick a fitting one instead of scaling a single
    // picture.
    for (const int side : sides) picture.addPixmap(Symbols::pixmap(symbol_, side, colour, 1));
    icon_->setIcon(picture);
}

}  // namespace quillory
