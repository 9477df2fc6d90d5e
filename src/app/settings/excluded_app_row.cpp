/*
 * Builds one row of the excluded-applications list: an icon or dashed placeholder, the name with
 * the ids under it, "Not installed", and a round remove button. The row first shows the bare id.
 * If the shared lookup has already answered for it, that answer is shown at once. Otherwise find()
 * runs on Qt's thread pool, and when the watcher finishes the row shows the result and emits
 * answered(). standFor() later sets which ids the row lists and hands to the remove callback.
 */
#include "app/settings/excluded_app_row.h"

#include "app/look/app_icon.h"
#include "app/look/fonts.h"
#include "app/look/label.h"
#include "app/look/symbols.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

namespace quillory {
namespace {

// An identifier has no spaces to wrap at: it may wrap after each dot (a zero-width space
// there), so that a long one takes a second line at large text instead of being cut.
QString wrappableIdentifier(const QString& text) {
    if (text.contains(QLatin1Char(' '))) return text;
    QString shown = text;
    shown.replace(QLatin1Char('.'), QStringLiteral(".\u200B"));
    return shown;
}

}  // namespace

RemoveButton::RemoveButton(QWidget* parent) : QAbstractButton(parent) {
    // The button is fixed at its 22×22 hint so a layout cannot stretch the round symbol out of
    // shape.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void RemoveButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = hovering_ ? Palette::red() : Palette::secondary();
    Symbols::paint(painter, QRectF(rect()), QStringLiteral("minus.circle.fill"), Fonts::symbolSize(Fonts::system(13)), colour);
    // A 2-pixel ring inset by one pixel, so the pen stays inside the widget; the TabFocus policy
    // means only keyboard focus draws it.
    if (hasFocus()) {
        painter.setPen(QPen(Palette::accent(), 2));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void RemoveButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    // Repaints so the symbol turns red at once; leaveEvent does the same for the secondary colour.
    update();
    QAbstractButton::enterEvent(event);
}

void RemoveButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

ExcludedAppIcon::ExcludedAppIcon(QWidget* parent) : QWidget(parent) { setFixedSize(sizeHint()); }

void ExcludedAppIcon::setIcon(const QIcon& icon) {
    icon_ = icon;
    update();
}

void ExcludedAppIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!icon_.isNull()) {
        icon_.paint(&painter, rect());
    } else {
        // With no icon the dashed symbol is drawn at a fixed size of 18 inside the 20×20 widget.
        Symbols::paint(painter, QRectF(rect()), QStringLiteral("app.dashed"), 18, Palette::secondary());
    }
}

// bundles_ starts as the row's own id alone; the section may widen it later through standFor().
ExcludedAppRow::ExcludedAppRow(const QString& bundle, std::shared_ptr<ExcludedAppLookup> lookup,
                               std::function<void(const QStringList& bundles)> remove,
                               QWidget* parent)
    : QWidget(parent), bundle_(bundle), bundles_{bundle}, icon_(new ExcludedAppIcon), nameLabel_(new Label(bundle, 13, QFont::Normal, Palette::secondary)),
      bundleLabel_(new Label(bundle, 10, QFont::Normal, Palette::secondary)),
      notInstalled_(new Label(tr("Not installed"), 11, QFont::Normal, Palette::secondary)), remove_(new RemoveButton) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    nameLabel_->setTextFormat(Qt::PlainText);
    nameLabel_->setWrapping(true);
    lines->addWidget(nameLabel_);
    bundleLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lines->addWidget(bundleLabel_);
    // The ids line starts hidden; showIds() shows it only under a found name that differs from it.
    bundleLabel_->hide();
    row->addLayout(lines, 1);
    row->addSpacing(8);
    row->addWidget(notInstalled_, 0, Qt::AlignVCenter);
    row->addWidget(remove_, 0, Qt::AlignVCenter);
    // The list is copied before `remove` runs, so its argument stays valid even if the callback
    // calls standFor() or deletes this row.
    connect(remove_, &QAbstractButton::clicked, this, [this, remove = std::move(remove)] {
        const QStringList ids = bundles_;
        remove(ids);
    });
    // Starts in the unanswered state: the id as the name, the placeholder icon and "Not
    // installed".
    show(std::nullopt);

    // A cached answer, found or not, is shown without a thread. answered() is not emitted here,
    // since nothing can be connected to a row still being constructed.
    if (const auto known = lookup->known(bundle)) {
        show(*known);
        answered_ = true;
        return;
    }
    // The watcher belongs to this row, so finished() is delivered on the GUI thread, where the
    // labels may be touched.
    connect(&lookingUp_, &QFutureWatcher<std::optional<ExcludedAppLookup::Found>>::finished, this, [this] {
        show(lookingUp_.result());
        answered_ = true;
        Q_EMIT answered();
    });
    // The lookup may read the applications folders: off the GUI thread.
    lookingUp_.setFuture(QtConcurrent::run([lookup, bundle] { return lookup->find(bundle); }));
}

std::optional<QString> ExcludedAppRow::application() const {
    return found_ ? std::optional(found_->id) : std::nullopt;
}

void ExcludedAppRow::standFor(const QStringList& bundles) {
    // An unchanged list redraws nothing.
    if (bundles_ == bundles) return;
    bundles_ = bundles;
    showIds();
}

void ExcludedAppRow::show(const std::optional<ExcludedAppLookup::Found>& found) {
    found_ = found;
    name_ = found ? std::optional(found->name) : std::nullopt;
    const QString shown = name_.value_or(bundle_);
    // A found name is shown as written; a bare id gets the break points after its dots.
    nameLabel_->setText(name_ ? shown : wrappableIdentifier(shown));
    // Heard as written, whatever it wraps at.
    nameLabel_->setAccessibleName(shown);
    nameLabel_->setColor(name_ ? Palette::primary : Palette::secondary);
    notInstalled_->setVisible(!name_);
    // An empty QIcon makes ExcludedAppIcon draw the dashed placeholder.
    icon_->setIcon(found ? AppIcons::fromIconValue(found->icon) : QIcon());
    const QString help = tr("Stop excluding %1").arg(shown);
    remove_->setToolTip(help);
    remove_->setAccessibleName(help);
    showIds();
}

void ExcludedAppRow::showIds() {
    const QString ids = bundles_.join(QStringLiteral(", "));
    bundleLabel_->setText(ids);
    // Example: found name "Files" with ids "org.gnome.Files" shows both lines. With no name the id
    // is already the name line, so this line stays hidden.
    bundleLabel_->setVisible(name_ && *name_ != ids);
}

}  // namespace quillory
