// The web browsers whose page addresses the history records, by desktop-file id, and how
// each one shows its address on the accessibility bus.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillory::accessibility {

struct KnownBrowser {
    std::string id;  // desktop-file id, as the screen layer names applications
    // The attributes of the front document (Document interface) that hold its address,
    // tried in order.
    std::vector<std::string> documentAttributes;
    // Whether the text of the front window's address entry stands in when no document
    // gives an address.
    bool readsAddressEntry = false;
    // A front window whose name holds one of these is private and is not read.
    std::vector<std::string> privateMarks;
};

// The browser with this desktop-file id; none for any other application.
const KnownBrowser* knownBrowser(std::string_view id);

}  // namespace quillory::accessibility
