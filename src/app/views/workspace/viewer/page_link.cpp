/*
 * Turns a captured page address into a URL only when it parses strictly and has an http or https
 * scheme and a host, and opens only such an address with the desktop's browser.
 */
#include "app/views/workspace/viewer/page_link.h"

#include <QDesktopServices>

namespace quillory::PageLink {

std::optional<QUrl> url(const std::string& link) {
    if (link.empty()) return std::nullopt;
    const QUrl parsed(QString::fromStdString(link), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) return std::nullopt;
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    return parsed;
}

void open(const std::string& link) {
    if (const auto address = url(link)) QDesktopServices::openUrl(*address);
}

}  // namespace quillory::PageLink
