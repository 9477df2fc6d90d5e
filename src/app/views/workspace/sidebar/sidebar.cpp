#include "app/views/workspace/sidebar/sidebar.h"

#include "app/look/accessible_role.h"
#include "app/look/fonts.h"
#include "app/look/formats.h"
#include "app/look/label.h"
#include "app/look/palette.h"
#include "app/look/symbols.h"
#include "app/model/app_model.h"
#include "app/views/common/divider.h"
#include "app/views/daystrip/calendar_panel.h"
#include "app/views/workspace/sidebar/recording_line.h"
#include "app/views/workspace/sidebar/sidebar_row.h"
#include "app/views/workspace/top_bar/top_bar.h"
#include "app/views/workspace/window_drag_region.h"
#include "core/time/local_calendar.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace quillory {
namespace {

constexpr int rowSpacing = 4;
constexpr int minimumGap = 16;

QVBoxLayout* stack(QWidget* owner, int left, int top, int right, int bottom, int spacing = 0) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(spacing);
    return layout;
}

// The group's one Tab stop, as in a radio group: the chosen row, else the focused one, else
// the first.
void placeTabStop(const std::vector<SidebarRow*>& rows) {
    const auto chosen = std::find_if(rows.begin(), rows.end(), [](SidebarRow* row) { return row->isSelected(); });
    const auto focused = std::find_if(rows.begin(), rows.end(), [](SidebarRow* row) { return row->hasFocus(); });
    SidebarRow* stop = chosen != rows.end() ? *chosen : focused != rows.end() ? *focused : rows.empty() ? nullptr : rows.front();
    for (SidebarRow* row : rows) row->setFocusPolicy(row == stop ? Qt::TabFocus : Qt::NoFocus);
}

// Whether `day` is the day of `now`.
bool isToday(double day, double now) { return Formats::relativeDay(day, now) == Formats::RelativeDay::today; }

}  // namespace

Sidebar::Sidebar(AppModel& model, WorkspaceState&, QWidget* parent) : QWidget(parent), model_(model) {
    column_ = stack(this, 0, 0, 0, 0);
    // The strip beside the top bar moves the window as the bar does.
    auto* drag = new WindowDragRegion(this);
    drag->setFixedHeight(TopBar::barHeight);
    column_->addWidget(drag);

    auto* navigation = new QWidget(this);
    // The day rows are one group of choices, read under its name.
    AccessibleRole::set(navigation, QAccessible::Grouping);
    navigation->setAccessibleName(tr("Days"));
    QVBoxLayout* rows = stack(navigation, 12, 8, 12, 0, rowSpacing);
    today_ = SidebarRow::navigation(tr("Today"), QStringLiteral("sun.max"), navigation);
    allHistory_ = SidebarRow::navigation(tr("All history"), QStringLiteral("clock"), navigation);
    rows->addWidget(today_);
    rows->addWidget(allHistory_);
    column_->addWidget(navigation);
    connect(today_, &QAbstractButton::clicked, this, [this] {
        model_.setDay(Calendar().startOfDay(model_.services().clock->now()));
    });
    connect(allHistory_, &QAbstractButton::clicked, this, [this] { model_.setDay(std::nullopt); });

    library_ = buildLibrarySection();
    library_->hide();
    column_->addWidget(library_, 1);
    gap_ = new QSpacerItem(0, minimumGap, QSizePolicy::Minimum, QSizePolicy::Expanding);
    column_->addItem(gap_);
    column_->addWidget(buildFooter());

    connect(&model_, &AppModel::changed, this, &Sidebar::refresh);
    refresh();
}

QWidget* Sidebar::buildLibrarySection() {
    auto* section = new QWidget(this);
    QVBoxLayout* parts = stack(section, 0, 0, 0, 0);

    auto* calendarHolder = new QWidget(section);
    calendarBox_ = stack(calendarHolder, 18, 30, 18, 0);
    parts->addWidget(calendarHolder);

    auto* dividerHolder = new QWidget(section);
    stack(dividerHolder, 20, 22, 20, 22)->addWidget(new Divider(Qt::Horizontal, dividerHolder));
    parts->addWidget(dividerHolder);

    auto* headerHolder = new QWidget(section);
    auto* header = new Label(tr("Applications"), Fonts::size(Fonts::TextStyle::subheadline), QFont::Medium);
    stack(headerHolder, 22, 0, 22, 0)->addWidget(header);
    parts->addWidget(headerHolder);

    applicationList_ = new QScrollArea(section);
    // Not a stop of its own: Tab goes straight to what it holds, which it scrolls into view.
    applicationList_->setFocusPolicy(Qt::NoFocus);
    applicationList_->setFrameShape(QFrame::NoFrame);
    applicationList_->setWidgetResizable(true);
    applicationList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applicationList_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(applicationList_);
    AccessibleRole::set(content, QAccessible::Grouping);
    content->setAccessibleName(tr("Applications"));
    applicationRows_ = stack(content, 12, 0, 12, 0, rowSpacing);
    allApplications_ = SidebarRow::navigation(tr("All applications"), QStringLiteral("square.grid.2x2"), content);
    connect(allApplications_, &QAbstractButton::clicked, this, [this] { model_.setAppFilter(std::nullopt); });
    applicationRows_->addWidget(allApplications_);
    applicationRows_->addStretch(1);
    applicationList_->setWidget(content);
    // setWidget() makes the content fill itself; the rows stand on the sidebar's own fill.
    content->setAutoFillBackground(false);
    auto* listHolder = new QWidget(section);
    stack(listHolder, 0, 10, 0, 0)->addWidget(applicationList_);
    parts->addWidget(listHolder, 1);
    return section;
}

QWidget* Sidebar::buildFooter() {
    auto* footer = new QWidget(this);
    QVBoxLayout* lines = stack(footer, 20, 20, 20, 20, 9);
    const qreal caption = Fonts::size(Fonts::TextStyle::caption);

    recordingLine_ = new RecordingLine(model_, footer);
    lines->addWidget(recordingLine_);

    status_ = new Label(QString(), caption, QFont::Normal, Palette::secondary, footer);
    status_->setWrapping(true);
    lines->addWidget(status_);

    storageRow_ = new QWidget(footer);
    auto* storage = new QHBoxLayout(storageRow_);
    storage->setContentsMargins(0, 0, 0, 0);
    storage->setSpacing(5);
    auto* drive = new SymbolView(QStringLiteral("internaldrive"), Palette::secondary, storageRow_);
    drive->setFont(Fonts::style(Fonts::TextStyle::caption));
    storage->addWidget(drive, 0, Qt::AlignTop);
    storage_ = new Label(QString(), caption, QFont::Normal, Palette::secondary, storageRow_);
    storage_->setWrapping(true);
    storage->addWidget(storage_, 1);
    lines->addWidget(storageRow_);
    return footer;
}

QString Sidebar::storageText(std::int64_t count, const QString& storageLabel) {
    if (count == 0) return tr("No screenshots yet");
    // One line of the sidebar, also for large figures: the drive symbol before it says where
    // the size lies.
    if (count == 1) return tr("1 screenshot · %1").arg(storageLabel);
    return tr("%1 screenshots · %2").arg(Formats::count(count), storageLabel);
}

void Sidebar::refresh() {
    const double now = model_.services().clock->now();
    const std::optional<double>& day = model_.day();
    today_->setSelected(day && isToday(*day, now));
    allHistory_->setSelected(!day);
    placeTabStop({today_, allHistory_});

    const LibraryStats& stats = model_.stats();
    if ((stats.count >= 1) != libraryShown_) showLibrary(stats.count >= 1);
    if (libraryShown_) {
        if (stats.apps != shownApps_ || stats.bundles != shownBundles_) rebuildApplications();
        const std::optional<std::string>& filter = model_.appFilter();
        allApplications_->setSelected(!filter);
        for (std::size_t i = 0; i < applications_.size(); ++i) applications_[i]->setSelected(filter == shownApps_[i]);
        std::vector<SidebarRow*> rows{allApplications_};
        rows.insert(rows.end(), applications_.begin(), applications_.end());
        placeTabStop(rows);
    }

    const QString status = model_.statusShown();
    status_->setText(status);
    status_->setVisible(status != AppModel::idleStatus());
    storage_->setText(storageText(stats.count, model_.storageLabel()));
    // Totals of 0 over a history that cannot be read are no empty library: the line above says
    // why recording is off, the window why the history cannot be shown.
    storageRow_->setVisible(stats.count != 0 || !model_.whyHistoryIsUnavailable());
}

void Sidebar::showLibrary(bool shown) {
    libraryShown_ = shown;
    if (shown) {
        // A fresh calendar each time the section comes back, at this month.
        calendar_ = new CalendarPanel(model_, model_.services().clock->now());
        calendarBox_->addWidget(calendar_);
    } else if (calendar_) {
        // Later: a change the calendar itself set off may still be on the stack.
        calendar_->hide();
        calendar_->deleteLater();
        calendar_ = nullptr;
    }
    library_->setVisible(shown);
    gap_->changeSize(0, minimumGap, QSizePolicy::Minimum, shown ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    column_->invalidate();
}

void Sidebar::rebuildApplications() {
    for (SidebarRow* row : applications_) {
        // Later: the row's own click may still be on the stack.
        applicationRows_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    applications_.clear();
    const LibraryStats& stats = model_.stats();
    shownApps_ = stats.apps;
    shownBundles_ = stats.bundles;
    QWidget* content = applicationList_->widget();
    for (const std::string& name : shownApps_) {
        const auto bundle = shownBundles_.find(name);
        // A name without a bundle asks for the name itself, which gives its placeholder.
        const bool known = bundle != shownBundles_.end() && !bundle->second.empty();
        const std::string& id = known ? bundle->second : name;
        SidebarRow* row = SidebarRow::application(QString::fromStdString(name), QString::fromStdString(id), content);
        connect(row, &QAbstractButton::clicked, this, [this, name] { chooseApplication(name); });
        // Before the stretch that keeps the rows at the top.
        applicationRows_->insertWidget(applicationRows_->count() - 1, row);
        applications_.push_back(row);
    }
}

void Sidebar::chooseApplication(const std::string& name) {
    // A second click on the chosen application shows every application again.
    if (model_.appFilter() == name) {
        model_.setAppFilter(std::nullopt);
    } else {
        model_.setAppFilter(name);
    }
}

}  // namespace quillory
