#include "app/model/browser_address.h"

namespace quillory {

bool BrowserAddress::knows(const QString&) { return false; }

QCoro::Task<std::optional<QString>> BrowserAddress::address(QString, QString) { co_return std::nullopt; }

}  // namespace quillory
