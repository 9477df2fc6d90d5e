/*
 * Builds a header icon button whose click pops up a menu of the appearance modes AppModel lists.
 * Each menu action carries its mode as data and emits modeChosen when triggered. setMode() then
 * sets the symbol, tooltip, accessible description and check marks. A choice only emits; the
 * picker itself never calls setMode() for it.
 */
#include "app/views/workspace/top_bar/appearance_picker.h"

#include "app/look/symbols.h"
#include "app/model/app_model.h"

#include <QActionGroup>
#include <QMenu>

namespace quillory {

AppearancePicker::AppearancePicker(QWidget* parent)
    : HeaderIconButton(symbolOf({}), {}, parent), menu_(new QMenu(this)) {
    setAccessibleName(tr("Appearance"));
    auto* group = new QActionGroup(menu_);
    // Exclusive, so checking one action unchecks the others.
    group->setExclusive(true);
    for (const QString& mode : AppModel::appearanceModes()) {
        QAction* action = menu_->addAction(Symbols::icon(symbolOf(mode)), AppModel::appearanceLabel(mode));
        action->setCheckable(true);
        action->setData(mode);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, mode] { Q_EMIT modeChosen(mode); });
    }
    // The menu opens 4 below the button's bottom-left corner.
    connect(this, &QAbstractButton::clicked, this, [this] { menu_->popup(mapToGlobal(QPoint(0, height() + 4))); });
    // Sets the symbol, tooltip and check marks once, before any mode arrives from outside.
    setMode(QStringLiteral("system"));
}

QString AppearancePicker::symbolOf(const QString& mode) {
    if (mode == QLatin1String("light")) return QStringLiteral("sun.max");
    if (mode == QLatin1String("dark")) return QStringLiteral("moon");
    // Any mode text other than "light" or "dark" gets the half-filled circle.
    return QStringLiteral("circle.lefthalf.filled");
}

void AppearancePicker::setMode(const QString& mode) {
    mode_ = mode;
    setSymbol(symbolOf(mode));
    const QString label = AppModel::appearanceLabel(mode);
    setToolTip(tr("Appearance: %1").arg(label));
    setAccessibleDescription(label);
    // Each action is matched by the mode stored in its data, not by its translated label.
    for (QAction* action : menu_->actions()) action->setChecked(action->data().toString() == mode);
}

}  // namespace quillory
