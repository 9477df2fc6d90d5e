#include "app/model/password_fields.h"

#include "app/model/source_reply.h"

namespace quillory {

PasswordFields::PasswordFields(std::shared_ptr<PasswordFieldSource> source) : source_(std::move(source)) {}

QCoro::Task<PasswordFocus> PasswordFields::focused(std::int32_t pid) {
    const auto ask = [source = source_, pid](std::function<void(PasswordFocus)> done) { source->request(pid, std::move(done)); };
    SourceReply<PasswordFocus> asking(ask, requests_, lifetime_.watch());
    co_return co_await asking;
}

}  // namespace quillory
