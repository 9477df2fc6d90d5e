/*
 * Turns the password-field source's callback requests into awaitable replies. focused and
 * focusedAgain differ only in the source call they send. Both register with requests_ and this
 * object's lifetime, so an await ends with OwnerGone if this object goes first.
 */
#include "app/model/password_fields.h"

#include "app/model/source_reply.h"

namespace quillory {

PasswordFields::PasswordFields(std::shared_ptr<PasswordFieldSource> source) : source_(std::move(source)) {}

void PasswordFields::watch(bool on) { source_->watch(on); }

QCoro::Task<PasswordFocus> PasswordFields::focused(FrontWindow front) {
    // Copies the source pointer and the window, so sending does not reach through this object.
    const auto send = [source = source_, front](std::function<void(PasswordFocus)> done) {
        source->request(front, std::move(done));
    };
    SourceReply<PasswordFocus> asking(send, requests_, lifetime_.watch());
    co_return co_await asking;
}

QCoro::Task<PasswordFocus> PasswordFields::focusedAgain(FrontWindow front) {
    const auto send = [source = source_, front](std::function<void(PasswordFocus)> done) {
        source->lookAgain(front, std::move(done));
    };
    SourceReply<PasswordFocus> asking(send, requests_, lifetime_.watch());
    co_return co_await asking;
}

}  // namespace quillory
