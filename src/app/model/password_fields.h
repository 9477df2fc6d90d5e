// Asks whether the window in front is taking a password (password_field_source.h), for the
// capture step of every kind of session.
//
// It lives on the GUI thread; the source answers within its own time limit.
#pragma once

#include "app/model/gui_thread.h"
#include "app/model/waiters.h"
#include "core/capture/password_field_source.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace quillory {

class PasswordFields {
public:
    explicit PasswordFields(std::shared_ptr<PasswordFieldSource> source);

    // While recording, the source follows the focus.
    void watch(bool on);

    // Whether the focused object of `front` is a password field. Never throws, but unwinds
    // with OwnerGone when this goes before the source answers.
    QCoro::Task<PasswordFocus> focused(FrontWindow front);
    // The source's second look, after the screenshot, at the focus it followed meanwhile.
    QCoro::Task<PasswordFocus> focusedAgain(FrontWindow front);

private:
    std::shared_ptr<PasswordFieldSource> source_;
    // Requests whose answer is awaited; abandoned once the lifetime has ended.
    Waiters requests_;
    Lifetime lifetime_;
};

}  // namespace quillory
