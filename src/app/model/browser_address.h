// Asks the web browser in front for the address of the page it shows, and remembers for the
// life of the process the browsers that will not say (their names are shown in the settings,
// so the owner knows why their screenshots carry no address). A browser that only shows
// nothing yet (still starting, or waiting to be greeted) is named too, but asked again a few
// minutes later.
//
// It lives on the GUI thread; the browser is asked through the page-address source, which
// answers within its own time limit.
#pragma once

#include "app/model/gui_thread.h"
#include "app/model/waiters.h"
#include "core/capture/page_address_source.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quillory {

class BrowserAddress {
public:
    // Seconds on a continuous clock.
    using Uptime = std::function<double()>;
    // How long a browser that showed nothing is left alone.
    static constexpr double withheldFor = 5 * 60;

    explicit BrowserAddress(std::shared_ptr<PageAddressSource> source, Uptime uptime = {});

    // Whether `bundle` (a desktop-file id) is a browser this reader knows how to ask: the
    // capture step starts no request for any other application.
    bool knows(const QString& bundle) const;

    // The http or https address of the front page of browser `bundle` named `name`, running
    // as process `pid`, without its user name and password and at most 4,096 bytes long;
    // none when it shows no such page, refuses, or does not answer in time. A browser that
    // refused once is not asked again, one that showed nothing not for `withheldFor`
    // seconds. Never throws, but unwinds with OwnerGone when this reader goes before the
    // browser answers.
    QCoro::Task<std::optional<QString>> address(QString bundle, QString name, std::int32_t pid);

    // Names of the browsers that refused, in the order of their first refusal, each once.
    const QStringList& refusedNames() const { return refusedNames_; }

private:
    std::shared_ptr<PageAddressSource> source_;
    Uptime uptime_;
    QStringList refused_;
    // Browsers that showed nothing, with when they may be asked again.
    QHash<QString, double> withheldUntil_;
    QStringList refusedNames_;
    // Requests whose answer is awaited; abandoned once the lifetime has ended.
    Waiters requests_;
    Lifetime lifetime_;
};

}  // namespace quillory
