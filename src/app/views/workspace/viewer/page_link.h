// The address of the page a browser showed, as the viewer offers it. The address is captured
// from another program and may hold anything: only a web address (http or https, with a host)
// is offered and opened, never a file, a script or another program's scheme.
#pragma once

#include <QUrl>

#include <optional>
#include <string>

namespace quillory::PageLink {

// The address as a URL when it is a web address; none for an empty, unparsable or other one.
std::optional<QUrl> url(const std::string& link);

// Opens a web address with the desktop's browser; does nothing for any other address.
void open(const std::string& link);

}  // namespace quillory::PageLink
