#include "core/store/memory.h"

#include "core/text/unicode.h"

namespace quillory {

bool Memory::isWithin(std::optional<double> day, const std::optional<std::string>& app,
                      const Calendar& calendar) const {
    if (app && !text::canonicallyEqual(*app, appName)) return false;
    if (!day) return true;
    const auto interval = calendar.dayInterval(*day);
    if (!interval) return true;
    return timestamp >= interval->start && timestamp <= interval->end;
}

bool Memory::operator==(const Memory& other) const {
    using text::canonicallyEqual;
    return canonicallyEqual(id, other.id) && timestamp == other.timestamp &&
           canonicallyEqual(appName, other.appName) && canonicallyEqual(bundleID, other.bundleID) &&
           canonicallyEqual(text, other.text) && canonicallyEqual(filename, other.filename) &&
           bytes == other.bytes && canonicallyEqual(title, other.title) && canonicallyEqual(link, other.link);
}

}  // namespace quillory
