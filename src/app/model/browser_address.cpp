#include "app/model/browser_address.h"

#include "app/model/source_reply.h"
#include "core/capture/page_address.h"

namespace quillory {

BrowserAddress::BrowserAddress(std::shared_ptr<PageAddressSource> source) : source_(std::move(source)) {}

bool BrowserAddress::knows(const QString& bundle) const { return source_->knows(bundle.toStdString()); }

QCoro::Task<std::optional<QString>> BrowserAddress::address(QString bundle, QString name, std::int32_t pid) {
    if (!knows(bundle) || refused_.contains(bundle)) co_return std::nullopt;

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
