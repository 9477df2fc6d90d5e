#include "app/model/browser_address.h"

#include "core/capture/page_address.h"

#include <coroutine>

namespace quillory {

// The source's answer, awaited: the coroutine resumes when the source calls back (on this
// thread); when the reader goes first, it unwinds with OwnerGone.
struct BrowserAddress::Reply {
    struct State final : Waiters::Wait {
        std::optional<PageAddressSource::Reply> reply;
    };

    PageAddressSource& source;
    std::string bundle;
    std::int32_t pid;
    Waiters& requests;
    std::weak_ptr<const void> owner;
    std::shared_ptr<State> state = std::make_shared<State>();

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> handle) {
        source.request(bundle, pid, [state = state, requests = &requests, owner = owner](PageAddressSource::Reply reply) {
            state->reply = std::move(reply);
            if (!owner.expired()) requests->resume(state);
        });
        if (state->reply) return false;  // answered at once
        requests.hold(state, handle);
        return true;
    }

    PageAddressSource::Reply await_resume() const {
        state->throwIfAbandoned();
        return *state->reply;
    }
};

BrowserAddress::BrowserAddress(std::shared_ptr<PageAddressSource> source) : source_(std::move(source)) {}

bool BrowserAddress::knows(const QString& bundle) const { return source_->knows(bundle.toStdString()); }

QCoro::Task<std::optional<QString>> BrowserAddress::address(QString bundle, QString name, std::int32_t pid) {
    if (!knows(bundle) || refused_.contains(bundle)) co_return std::nullopt;

    Reply asking{*source_, bundle.toStdString(), pid, requests_, lifetime_.watch()};
    const PageAddressSource::Reply reply = co_await asking;
    switch (reply.outcome) {
    case PageAddressSource::Outcome::refused:
        refused_.append(bundle);
        if (!refusedNames_.contains(name)) refusedNames_.append(name);
        co_return std::nullopt;
    case PageAddressSource::Outcome::failed:
        co_return std::nullopt;
    case PageAddressSource::Outcome::answered:
        break;
    }
    const auto kept = PageAddress::kept(reply.text);
    if (!kept) co_return std::nullopt;
    co_return QString::fromStdString(*kept);
}

}  // namespace quillory
