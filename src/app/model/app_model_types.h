// The value types of the application model: the main window's lens, how complete the list
// is, the first-run steps, an application that was in front, and the filters of one list.
// AppModel names them as its own (AppModel::Lens, ...).
#pragma once

#include "core/store/library_stats.h"

#include <QString>

#include <array>
#include <optional>
#include <string>

namespace quillory {

// The view mode of the main window.
class Lens {
public:
    enum Case { moments, timeline, ask };

    constexpr Lens(Case value = moments) : value_(value) {}
    constexpr Case value() const { return value_; }
    constexpr bool operator==(const Lens&) const = default;

    static constexpr std::array<Case, 3> allCases = {moments, timeline, ask};

    // "moments", "timeline" or "ask": stored under "lens", and the lens's identity.
    QString rawValue() const;
    // The lens with that raw value, compared exactly.
    static std::optional<Lens> named(const QString& rawValue);
    // The sentence that explains the lens in its picker.
    QString help() const;

private:
    Case value_;
};

// How complete the list is.
enum class Listing {
    complete,          // every memory that matches the filters
    newestOfDay,       // a day is chosen and only its newest matches are listed
    newestAcrossDays,  // no day is chosen and only the newest matches are listed
};

// The first-run steps the main window shows, in order.
class FirstRun {
public:
    enum Case { permission, reopen, ready, waiting, done };

    constexpr FirstRun(Case value) : value_(value) {}
    constexpr Case value() const { return value_; }
    constexpr bool operator==(const FirstRun&) const = default;

    // "permission", "reopen", "ready" and "waiting" give that step, "self" gives waiting;
    // any other name (done has none) gives none. Compared exactly.
    static std::optional<FirstRun> named(const QString& name);

private:
    Case value_;
};

// An application that was in front: its id (the desktop-file id or window class) and name.
struct ActiveApp {
    QString bundle;
    QString name;
    bool operator==(const ActiveApp&) const = default;
};

// What one list was read for. Days compare as instants.
struct Filters {
    QString query;
    std::optional<double> day;
    std::optional<std::string> app;
    bool operator==(const Filters&) const = default;
};

}  // namespace quillory
