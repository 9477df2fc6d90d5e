#include "app/model/browser_address.h"

#include "app/model/source_reply.h"
#include "core/capture/page_address.h"

#include <chrono>

namespace quillory {

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

BrowserAddress::BrowserAddress(std::shared_ptr<PageAddressSource> source, Uptime uptime)
    : source_(std::move(source)), uptime_(uptime ? std::move(uptime) : Uptime(steadySeconds)) {}

bool BrowserAddress::knows(const QString& bundle) const { return source_->knows(bundle.toStdString()); }

QCoro::Task<std::optional<QString>> BrowserAddress::address(QString bundle, QString name, std::int32_t pid) {
    if (!knows(bundle) || refused_.contains(bundle)) co_return std::nullopt;
    if (const auto until = withheldUntil_.constFind(bundle); until != withheldUntil_.constEnd()) {
        if (uptime_() < *until) co_return std::nullopt;
        withheldUntil_.erase(until);
    }

    const auto ask = [source = source_, id = bundle.toStdString(), pid](std::function<void(PageAddressSource::Reply)> done) {
        source->request(id, pid, std::move(done));
    };
    SourceReply<PageAddressSource::Reply> asking(ask, requests_, lifetime_.watch());
    const PageAddressSource::Reply reply = co_await asking;
    switch (reply.outcome) {
    case PageAddressSource::Outcome::refused:
        refused_.append(bundle);
        if (!refusedNames_.contains(name)) refusedNames_.append(name);
        co_return std::nullopt;
    case PageAddressSource::Outcome::withheld:
        withheldUntil_.insert(bundle, uptime_() + withheldFor);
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
