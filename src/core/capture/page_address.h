// Which page addresses the history keeps: web addresses only, without the user name and
// password an address may carry, and never longer than the index and the MCP server should
// hold.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::PageAddress {

// The longest address kept, in bytes; a longer one is cut at a character boundary.
inline constexpr std::size_t maximumBytes = 4096;

// The address as a browser gave it, or none when it is not an absolute address with the
// scheme http or https (any case). The scheme keeps its case and nothing is normalised;
// only a "user:password@" part is removed and an overlong address cut.
std::optional<std::string> kept(std::string_view address);

}  // namespace quillory::PageAddress
