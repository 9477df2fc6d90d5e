// Asks whether the application in front is taking a password (password_field_source.h), for
// the capture step of every kind of session.
//
// It lives on the GUI thread; the source answers within its own time limit.
#pragma once

#include "app/model/gui_thread.h"
#include "app/model/waiters.h"
#include "core/capture/password_field_source.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>

namespace quillory {

class PasswordFields {
public:
    explicit PasswordFields(std::shared_ptr<PasswordFieldSource> source);

    // Whether the focused object of process `pid` (0: the window names none) is a password
    // field. Never throws, but unwinds with OwnerGone when this goes before the source answers.
    QCoro::Task<PasswordFocus> focused(std::int32_t pid);

private:
    std::shared_ptr<PasswordFieldSource> source_;
    // Requests whose answer is awaited; abandoned once the lifetime has ended.
    Waiters requests_;
    Lifetime lifetime_;
};

}  // namespace quillory
