// The text embedded for one screenshot when it is indexed by meaning.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillory::Meaningful {

// The trimmed title, a line break and the trimmed text (either alone when the other is
// empty), cut to its first `limit` characters.
std::string text(std::string_view title, std::string_view text, std::size_t limit);

}  // namespace quillory::Meaningful
