// The applications the sample pictures and libraries show: the name a window reports and its
// desktop-file id, which a screenshot keeps where it keeps the application's identifier.
#pragma once

#include <QString>

#include <string_view>

namespace quillory::SampleApps {

struct App {
    std::string_view name;
    std::string_view bundleID;
};

inline constexpr App notes{"Notes", "org.gnome.Notes"};
inline constexpr App browser{"Firefox", "firefox"};
inline constexpr App codeEditor{"Builder", "org.gnome.Builder"};

// A name or id as the pictures and templates hold it.
inline QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

}  // namespace quillory::SampleApps
