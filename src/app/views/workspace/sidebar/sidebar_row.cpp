/*
 * Provides a checkable row button for the sidebar, built either for navigation (a symbol) or for
 * an application (an icon looked up by bundle ID). setSelected() keeps the checked state equal to
 * selected_, then refresh() updates the hover fill, font weight and tooltip. The arrow keys move
 * the choice among the visible sibling rows of the same parent, in layout order, by clicking the
 * neighbour. Painting draws the raised fill when selected, the focus ring, the icon, a checkmark
 * on a chosen application and the elided title.
 */
#include "app/views/workspace/sidebar/sidebar_row.h"

#include "app/look/accessible_role.h"
#include "app/look/app_icon.h"
#include "app/look/focus_ring.h"
#include "app/look/fonts.h"
#include "app/look/hover_fill.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/symbols.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillory {
namespace {

// Shared by the hover fill, the selection fill and the focus ring, so all three share one outline.
constexpr qreal cornerRadius = 6;
constexpr int sidePadding = 12;
constexpr int iconFrame = 16;
constexpr int spacing = 10;

}  // namespace

SidebarRow* SidebarRow::navigation(const QString& title, const QString& symbol, QWidget* parent) {
    return new SidebarRow(false, title, symbol, {}, parent);
}

SidebarRow* SidebarRow::application(const QString& name, const QString& bundleID, QWidget* parent) {
    return new SidebarRow(true, name, {}, bundleID, parent);
}

SidebarRow::SidebarRow(bool application, const QString& title, const QString& symbol, const QString& bundleID, QWidget* parent)
    : QAbstractButton(parent), application_(application), symbol_(symbol), bundleID_(bundleID), hover_(hoverFill(this, cornerRadius)) {
    // One of its group's choices: the sidebar makes the chosen row the group's Tab stop. (Set
    // first: the name below makes Qt build the row's accessible object.)
    AccessibleRole::set(this, QAccessible::RadioButton);
    // The text is what is painted and measured.
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Checkable so that setSelected() can carry the choice into the checked state.
    setCheckable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Sets the font and hover fill before the first size is asked for.
    refresh();
}

void SidebarRow::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    setChecked(selected);
    refresh();
    update();
}

bool SidebarRow::takesHoverFill() const { return hover_->isActive(); }

void SidebarRow::refresh() {
    // A selected row shows the raised fill, so hovering adds nothing.
    hover_->setActive(!selected_);
    // A navigation row's title is medium while chosen; an application's name keeps its weight.
    setFont(Fonts::system(13, selected_ && !application_ ? QFont::Medium : QFont::Normal));
    if (application_) {
        // A click on the chosen application clears the filter, so its tooltip says so.
        setToolTip(selected_ ? tr("Show every application") : tr("Show only %1").arg(text()));
    }
    updateGeometry();
}

void SidebarRow::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Up: step = -1; break;
    case Qt::Key_Down: step = 1; break;
    // In right-to-left layouts Left moves forward and Right moves back.
    case Qt::Key_Left: step = layoutDirection() == Qt::RightToLeft ? 1 : -1; break;
    case Qt::Key_Right: step = layoutDirection() == Qt::RightToLeft ? -1 : 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: click(); return;
    default: QAbstractButton::keyPressEvent(event); return;
    }
    // Any modifier except the keypad's goes to the base class; Shift+Down is not handled here, but
    // keypad arrows are.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    // As in a radio group: the row beside, within the group, is chosen and takes the focus; a
    // chosen application row is not clicked again, which would show every application.
    const std::vector<SidebarRow*> rows = group();
    const auto at = std::find(rows.begin(), rows.end(), this);
    // A row missing from its own group, such as a hidden one, does nothing.
    if (at == rows.end()) return;
    const auto index = (at - rows.begin()) + step;
    // No wrapping: Up on the first row, or Down on the last, does nothing.
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(rows.size())) return;
    SidebarRow* next = rows[static_cast<std::size_t>(index)];
    if (!next->isSelected()) next->click();
    next->setFocus(Qt::TabFocusReason);
}

std::vector<SidebarRow*> SidebarRow::group() const {
    std::vector<SidebarRow*> rows;
    QWidget* holder = parentWidget();
    if (!holder) return rows;
    // Rows hidden before their deferred deletion drop out here.
    for (QObject* child : holder->children()) {
        auto* row = qobject_cast<SidebarRow*>(child);
        if (row && !row->isHidden()) rows.push_back(row);
    }
    // In the order of the column's layout, which new rows may not have taken their places in yet.
    if (const QLayout* column = holder->layout()) {
        // A row not in the layout has index −1 and sorts first.
        std::sort(rows.begin(), rows.end(), [column](SidebarRow* a, SidebarRow* b) {
            return column->indexOf(a) < column->indexOf(b);
        });
    }
    return rows;
}

int SidebarRow::verticalPadding() const { return application_ ? 8 : 9; }

QSize SidebarRow::sizeHint() const {
    // Measured in the medium weight whatever the selection, so a row keeps its size when chosen.
    const QFontMetricsF metrics(Fonts::system(13, QFont::Medium));
    // The line is at least as tall as the 16-pixel icon frame.
    const int line = std::max(iconFrame, static_cast<int>(std::ceil(metrics.height())));
    const int title = static_cast<int>(std::ceil(metrics.horizontalAdvance(text())));
    // A title 60 wide gives 24 + 16 + 10 + 60 = 110.
    return QSize(2 * sidePadding + iconFrame + spacing + title, line + 2 * verticalPadding());
}

// Only padding and icon are kept; the title can shrink to nothing and is elided.
QSize SidebarRow::minimumSizeHint() const { return QSize(2 * sidePadding + iconFrame, sizeHint().height()); }

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    if (selected_) painter.fillPath(continuousRoundedRect(area, cornerRadius), Palette::raised());
    if (hasFocus()) FocusRing::paint(painter, area, cornerRadius);

    const QColor color = selected_ ? Palette::primary() : Palette::secondary();
    const QRectF content = area.adjusted(sidePadding, verticalPadding(), -sidePadding, -verticalPadding());
    // A 16-pixel square centred on the content's middle.
    const QRectF icon(content.left(), content.center().y() - iconFrame / 2.0, iconFrame, iconFrame);
    if (application_) {
        AppIcons::paint(painter, icon, bundleID_, text());
    } else {
        Symbols::paint(painter, icon, symbol_, Fonts::symbolSize(font()), color);
    }

    qreal right = content.right();
    if (application_ && selected_) {
        const QFont caption = Fonts::style(Fonts::TextStyle::caption);
        const int mark = Fonts::symbolSize(caption);
        Symbols::paint(painter, QRectF(right - mark, content.center().y() - mark / 2.0, mark, mark), QStringLiteral("checkmark"),
                       mark, Palette::primary());
        // The title's right edge moves left by the mark plus an 8-pixel gap.
        right -= mark + 8;
    }
    // Clamped at 0, so a very narrow row paints no title instead of a negative rectangle.
    const QRectF title(icon.right() + spacing, content.top(), std::max<qreal>(0, right - icon.right() - spacing), content.height());
    painter.setFont(font());
    painter.setPen(color);
    // A title wider than the space ends in an ellipsis.
    const QString shown = QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, title.width());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace quillory
