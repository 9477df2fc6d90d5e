/*
 * Builds the text embedded for a screenshot from its trimmed title and body, joined by a line
 * break when both are non-empty, then cut to `limit` characters.
 */
#include "core/retrieval/meaningful.h"

#include "core/text/unicode.h"

namespace quillory::Meaningful {

std::string text(std::string_view title, std::string_view text, std::size_t limit) {
    const std::string head = quillory::text::trimmed(title);
    const std::string body = quillory::text::trimmed(text);
    std::string joined;
    if (head.empty()) {
        joined = body;
    } else if (body.empty()) {
        joined = head;
    } else {
        joined = head + "\n" + body;
    }
    return quillory::text::graphemePrefix(joined, limit);
}

}  // namespace quillory::Meaningful
