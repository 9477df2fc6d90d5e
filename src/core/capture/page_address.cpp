#include "core/capture/page_address.h"

#include "core/text/unicode.h"

#include <algorithm>

namespace quillory::PageAddress {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The scheme of an absolute address (RFC 3986: a letter, then letters, digits, "+", "-" or
// "."), up to the first ":"; none when the text does not start with one.
std::optional<std::string_view> schemeOf(std::string_view address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(address[0])) return std::nullopt;
    const std::string_view scheme = address.substr(0, colon);
    const bool valid = std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return isAsciiLetter(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.';
    });
    if (!valid) return std::nullopt;
    return scheme;
}

// Spaces and control characters never stand in an address; a text holding them is prose.
bool hasSpaceOrControl(std::string_view address) {
    return std::any_of(address.begin(), address.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

bool isWebScheme(std::string_view scheme) {
    const std::string lower = text::lowercased(scheme);
    return lower == "http" || lower == "https";
}

// The address without the userinfo of its authority ("//user:password@host" -> "//host").
std::string withoutUserInfo(std::string_view address, std::size_t schemeLength) {
    const std::size_t authorityStart = schemeLength + 1;
    if (address.substr(authorityStart, 2) != "//") return std::string(address);
    const std::size_t hostStart = authorityStart + 2;
    std::size_t authorityEnd = address.find_first_of("/?#", hostStart);
    if (authorityEnd == std::string_view::npos) authorityEnd = address.size();
    const std::size_t at = address.substr(hostStart, authorityEnd - hostStart).rfind('@');
    if (at == std::string_view::npos) return std::string(address);
    std::string result(address.substr(0, hostStart));
    result.append(address.substr(hostStart + at + 1));
    return result;
}

// The longest prefix of at most maximumBytes that ends at a character boundary. Boundaries
// up to the limit depend only on the text around them, so a little beyond it is enough.
std::string capped(std::string address) {
    if (address.size() <= maximumBytes) return address;
    const std::string_view around = std::string_view(address).substr(0, maximumBytes + 256);
    const auto bounds = text::graphemeBoundaries(around);
    const auto past = std::upper_bound(bounds.begin(), bounds.end(), maximumBytes);
    address.resize(*std::prev(past));
    return address;
}

}  // namespace

std::optional<std::string> kept(std::string_view address) {
    if (hasSpaceOrControl(address) || text::validUtf8(address) != address) return std::nullopt;
    const auto scheme = schemeOf(address);
    if (!scheme || !isWebScheme(*scheme)) return std::nullopt;
    return capped(withoutUserInfo(address, scheme->size()));
}

}  // namespace quillory::PageAddress
