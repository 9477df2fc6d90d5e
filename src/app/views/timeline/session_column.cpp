/*
 * Lays out the timeline column and keeps its widgets in step with the model's sessions. entries_
 * runs parallel to the model's sessions and holds each separator kind with the tops and heights.
 * indexOf_ maps stretch ids to those indices, and built_ holds the widgets that exist now, keyed
 * by id. reload() rebuilds the entries and releases widgets whose stretch is gone. layOut()
 * computes every place from static heights and resizes the column, and place() builds entries near
 * the band, releases those far from it and positions the rest. The growth animation changes one
 * row's height step by step, and each step lays the column out again.
 */
#include "app/views/timeline/session_column.h"

#include "app/look/motion.h"
#include "app/model/app_model.h"
#include "app/views/timeline/session_look.h"
#include "app/views/timeline/session_row.h"
#include "app/views/timeline/session_separators.h"
#include "core/time/local_calendar.h"

#include <QVariantAnimation>

#include <algorithm>

namespace quillory {
namespace {

// Entries this far beyond the band on screen (at least) are built ahead; twice as far they go.
constexpr int shortestAhead = 400;

// Compares the calendar dates of two times in the local calendar.
bool sameDay(double a, double b) {
    const Calendar calendar;
    return calendar.date(a) == calendar.date(b);
}

}  // namespace

SessionColumn::SessionColumn(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), grow_(new QVariantAnimation(this)) {
    grow_->setEasingCurve(QEasingCurve::OutCubic);
    grow_->setStartValue(0.0);
    grow_->setEndValue(1.0);
    connect(grow_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (!growth_) return;
        // Each step stores how far the row has grown and lays out the whole column, since every
        // entry below it moves.
        growth_->progress = value.toReal();
        layOut();
    });
    connect(grow_, &QVariantAnimation::finished, this, [this] {
        // Cleared first, so this layOut() uses the final height from heightFor().
        growth_.reset();
        layOut();
    });
}

bool SessionColumn::showsDays() const { return !model_.day().has_value(); }

// Clamped at zero for narrow widths. Rows reach shadowRoom past the right inset; separators do
// not.
int SessionColumn::rowWidth() const { return std::max(0, width_ - 2 * sideInset + SessionRow::shadowRoom); }

void SessionColumn::reload() {
    const AppModel::Sessions& sessions = model_.sessions();
    indexOf_.clear();
    for (std::size_t i = 0; i < sessions.size(); ++i) indexOf_.emplace(sessions[i].id, i);
    // Ids are collected first because release() erases from built_, which is being iterated.
    std::vector<std::string> gone;
    for (const auto& [id, built] : built_) {
        if (!indexOf_.contains(id)) gone.push_back(id);
    }
    for (const std::string& id : gone) release(id);
    // Expansion is forgotten only for stretches that are gone.
    std::erase_if(expanded_, [this](const std::string& id) { return !indexOf_.contains(id); });
    if (growth_ && !indexOf_.contains(growth_->id)) {
        grow_->stop();
        growth_.reset();
    }

    const bool days = showsDays();
    entries_.assign(sessions.size(), Entry{});
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        // With no stretch before, the first row always opens a day.
        if (days && (i == 0 || !sameDay(sessions[i].start, sessions[i - 1].start))) {
            entries_[i].separator = Separator::day;
        } else if (i > 0) {
            entries_[i].separator = Separator::pause;
        }
    }
    // The rows that stay take the new value of their stretch; separators are made afresh, as
    // the stretch before may be another one now.
    for (auto& [id, built] : built_) {
        // Every stretch still in built_ is in the new index, because the gone ones were released
        // above.
        const std::size_t index = indexOf_.at(id);
        built.row->setSession(sessions[index]);
        if (built.separator) {
            // place() creates the separator again from the current neighbours.
            SessionLook::discard(built.separator);
            built.separator = nullptr;
        }
    }
    layOut();
}

void SessionColumn::setColumnWidth(int width) {
    if (width == width_) return;
    width_ = width;
    layOut();
}

void SessionColumn::setBand(int top, int height) {
    bandTop_ = top;
    bandHeight_ = height;
    place();
}

std::optional<QRect> SessionColumn::rowRect(const std::string& id) const {
    const auto found = indexOf_.find(id);
    if (found == indexOf_.end() || found->second >= entries_.size()) return std::nullopt;
    const Entry& entry = entries_[found->second];
    return QRect(sideInset, entry.rowTop, rowWidth(), entry.rowHeight);
}

SessionRow* SessionColumn::row(const std::string& id) const {
    const auto found = built_.find(id);
    return found == built_.end() ? nullptr : found->second.row;
}

std::vector<SessionRow*> SessionColumn::builtRows() const {
    std::vector<SessionRow*> rows;
    for (const auto& [id, built] : built_) rows.push_back(built.row);
    std::sort(rows.begin(), rows.end(), [](const SessionRow* a, const SessionRow* b) { return a->y() < b->y(); });
    return rows;
}

std::vector<QWidget*> SessionColumn::builtInOrder() const {
    std::vector<QWidget*> widgets;
    for (const auto& [id, built] : built_) {
        if (built.separator) widgets.push_back(built.separator);
        widgets.push_back(built.row);
    }
    std::sort(widgets.begin(), widgets.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    return widgets;
}

std::vector<QWidget*> SessionColumn::builtSeparators() const {
    std::vector<QWidget*> separators;
    for (const auto& [id, built] : built_) {
        if (built.separator) separators.push_back(built.separator);
    }
    std::sort(separators.begin(), separators.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    return separators;
}

void SessionColumn::layOut() {
    const AppModel::Sessions& sessions = model_.sessions();
    const int width = rowWidth();
    int y = 0;
    // Stops at the shorter of the entries and the sessions.
    for (std::size_t i = 0; i < entries_.size() && i < sessions.size(); ++i) {
        Entry& entry = entries_[i];
        const Session& session = sessions[i];
        entry.separatorTop = y;
        switch (entry.separator) {
        // The first header's height depends on its being first.
        case Separator::day: entry.separatorHeight = DayHeader::heightFor(i == 0); break;
        case Separator::pause: entry.separatorHeight = SessionBreak::height; break;
        case Separator::none: entry.separatorHeight = 0; break;
        }
        y += entry.separatorHeight;
        entry.rowTop = y;
        entry.rowHeight = SessionRow::heightFor(session, width, expanded_.contains(session.id));
        if (growth_ && growth_->id == session.id) {
            // Example: a row growing from 200 to 320 at progress 0.5 is 260 high.
            entry.rowHeight = growth_->from + static_cast<int>(std::lround((growth_->to - growth_->from) * growth_->progress));
        }
        y += entry.rowHeight;
    }
    // An empty column is 0 high, without the bottom inset.
    const int height = entries_.empty() ? 0 : y + bottomInset;
    resize(width_, height);
    if (height != height_) {
        height_ = height;
        Q_EMIT contentHeightChanged(height);
    }
    place();
}

void SessionColumn::place() {
    // Example: a band from 1000, 300 high, gives ahead 400. Entries are built between 600 and 1700
    // and kept between 200 and 2100, so scrolling back a little does not release and rebuild them.
    const int ahead = std::max(bandHeight_, shortestAhead);
    const int buildTop = bandTop_ - ahead, buildBottom = bandTop_ + bandHeight_ + ahead;
    const int keepTop = bandTop_ - 2 * ahead, keepBottom = bandTop_ + bandHeight_ + 2 * ahead;
    const auto within = [](const Entry& entry, int top, int bottom) {
        return entry.separatorTop < bottom && entry.rowTop + entry.rowHeight > top;
    };

    std::vector<std::string> far;
    for (const auto& [id, built] : built_) {
        const auto found = indexOf_.find(id);
        // Stretches that left the index are released as well.
        if (found == indexOf_.end() || !within(entries_[found->second], keepTop, keepBottom)) far.push_back(id);
    }
    for (const std::string& id : far) release(id);

    const AppModel::Sessions& sessions = model_.sessions();
    bool madeAny = false;
    for (std::size_t i = 0; i < entries_.size() && i < sessions.size(); ++i) {
        const Entry& entry = entries_[i];
        const bool wanted = within(entry, buildTop, buildBottom);
        auto found = built_.find(sessions[i].id);
        if (found == built_.end()) {
            if (!wanted) continue;
            // Rows that are already built stay and are placed while they are within the keep
            // range, even outside the build range.
            build(i);
            madeAny = true;
            found = built_.find(sessions[i].id);
        }
        Built& built = found->second;
        if (!built.separator && entry.separator != Separator::none) {
            if (entry.separator == Separator::day) {
                built.separator = new DayHeader(sessions[i].start, i == 0, model_.timers().now(), this);
            } else {
                // A pause is only set for i > 0, so the previous stretch exists.
                built.separator = new SessionBreak(sessions[i], sessions[i - 1], this);
            }
            built.separator->show();
        }
        if (built.separator) built.separator->setGeometry(sideInset, entry.separatorTop, rowWidth() - SessionRow::shadowRoom,
                                                          entry.separatorHeight);
        built.row->setGeometry(sideInset, entry.rowTop, rowWidth(), entry.rowHeight);
        // The band is passed on in the row's own coordinates.
        built.row->setVisibleBand(std::pair(bandTop_ - entry.rowTop, bandTop_ + bandHeight_ - entry.rowTop));
    }
    // Assistive technologies read the children in their order: keep it the order on screen,
    // also for rows built above the others while scrolling up.
    if (madeAny) {
        for (QWidget* widget : builtInOrder()) widget->raise();
    }
}

void SessionColumn::build(std::size_t index) {
    const Session& session = model_.sessions()[index];
    auto* row = new SessionRow(session, model_, this);
    // Restores the expansion the column remembers for this stretch.
    row->setExpanded(expanded_.contains(session.id));
    connect(row, &SessionRow::expandedChanged, this, [this, row](bool expanded) { rowExpanded(row, expanded); });
    row->show();
    // The separator stays null here; place() makes it.
    built_.emplace(session.id, Built{nullptr, row});
}

void SessionColumn::release(const std::string& id) {
    const auto found = built_.find(id);
    if (found == built_.end()) return;
    // Out of the map before its widgets go: hiding a row that holds the focus moves the focus,
    // which can scroll and place the rows again from inside this call.
    const Built gone = std::move(found->second);
    built_.erase(found);
    // Later: the row may be the one whose click led here.
    for (QWidget* widget : {gone.separator, static_cast<QWidget*>(gone.row)}) {
        if (!widget) continue;
        SessionLook::discard(widget);
    }
}

void SessionColumn::rowExpanded(SessionRow* row, bool expanded) {
    const std::string id = row->session().id;
    const auto found = indexOf_.find(id);
    // The row's stretch may already have left the model.
    if (found == indexOf_.end()) return;
    if (expanded) expanded_.insert(id);
    else expanded_.erase(id);
    // Starts from the height laid out now, so a reversal halfway continues from where the row is.
    const int from = entries_[found->second].rowHeight;
    const int to = SessionRow::heightFor(row->session(), rowWidth(), expanded);
    grow_->stop();
    growth_.reset();
    const int duration = Motion::duration(150);
    // With a duration of 0 or equal heights, there is no animation and layOut() sets the final
    // height at once.
    if (duration > 0 && from != to) {
        // Progress starts at 0, so the next layout shows the old height.
        growth_ = Growth{id, from, to, 0};
        grow_->setDuration(duration);
        grow_->start();
    }
    layOut();
}

}  // namespace quillory
