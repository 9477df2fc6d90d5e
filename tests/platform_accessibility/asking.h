// Asking a password-field source and waiting for its answer, as the capture does.
#pragma once

#include "core/capture/password_field_source.h"
#include "support/event_loop.h"

#include <optional>

namespace quillory::testing {

// None when no answer came while the test waited.
inline std::optional<PasswordFocus> askFocus(PasswordFieldSource& fields, const FrontWindow& front) {
    std::optional<PasswordFocus> reply;
    fields.request(front, [&reply](PasswordFocus focus) { reply = focus; });
    if (!spinUntil([&reply] { return reply.has_value(); })) return std::nullopt;
    return reply;
}

inline std::optional<PasswordFocus> askFocus(PasswordFieldSource& fields, std::int32_t pid) {
    return askFocus(fields, FrontWindow{pid, {}, {}});
}

// The second look after a screenshot; none when no answer came while the test waited.
inline std::optional<PasswordFocus> lookAgain(PasswordFieldSource& fields, const FrontWindow& front) {
    std::optional<PasswordFocus> reply;
    fields.lookAgain(front, [&reply](PasswordFocus focus) { reply = focus; });
    if (!spinUntil([&reply] { return reply.has_value(); })) return std::nullopt;
    return reply;
}

}  // namespace quillory::testing
