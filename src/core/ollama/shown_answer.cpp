#include "core/ollama/shown_answer.h"

#include "core/text/unicode.h"

#include <algorithm>

namespace quillory {
namespace {

constexpr std::string_view openTag = "<think>";
constexpr std::string_view closeTag = "</think>";

// The length of the UTF-8 character that `lead` starts (1 for a byte that starts none).
std::size_t characterLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

char32_t decode(std::string_view character) {
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(character[i])); };
    switch (character.size()) {
    case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    case 4: return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    default: return byte(0);
    }
}

}  // namespace

void ShownAnswer::add(std::string_view piece) {
    for (std::size_t at = 0; at < piece.size();) {
        const std::size_t length = std::min(characterLength(static_cast<unsigned char>(piece[at])), piece.size() - at);
        const std::string_view character = piece.substr(at, length);
        at += length;
        if (!inBlock_) {
            keep(character, decode(character));
            continue;
        }
        // In a block: only its closing tag matters. No prefix of the tag recurs inside it, so
        // a mismatch starts again from nothing, or from a "<".
        if (character.size() == 1 && character[0] == closeTag[closing_]) {
            if (++closing_ == closeTag.size()) {
                inBlock_ = false;
                closing_ = 0;
            }
        } else {
            closing_ = character == "<" ? 1 : 0;
        }
    }
}

void ShownAnswer::keep(std::string_view character, char32_t code) {
    if (code == U'<') openings_.emplace_back(kept_.size(), lastVisibleEnd_);
    kept_.append(character);
    if (!text::isWhitespaceOrNewline(code)) {
        if (firstVisible_ == std::string::npos) firstVisible_ = kept_.size() - character.size();
        lastVisibleEnd_ = kept_.size();
    }
    if (code != U'>' || !std::string_view(kept_).ends_with(openTag)) return;
    // An opening tag, now whole: it and what follows until its closing tag never show.
    const std::size_t start = kept_.size() - openTag.size();
    kept_.resize(start);
    shortest_ = std::min(shortest_, start);
    while (!openings_.empty() && openings_.back().first > start) openings_.pop_back();
    lastVisibleEnd_ = openings_.back().second;
    openings_.pop_back();
    if (firstVisible_ >= start) firstVisible_ = std::string::npos;
    inBlock_ = true;
}

std::size_t ShownAnswer::shownFrom() const {
    if (inBlock_) return 0;
    return firstVisible_ == std::string::npos ? kept_.size() : firstVisible_;
}

std::size_t ShownAnswer::shownTo() const {
    if (inBlock_) return kept_.size();
    return firstVisible_ == std::string::npos ? kept_.size() : lastVisibleEnd_;
}

std::size_t ShownAnswer::takeShortest() {
    return std::exchange(shortest_, kept_.size());
}

}  // namespace quillory
