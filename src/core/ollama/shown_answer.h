// What an answer shows while it streams in: its pieces joined, without reasoning blocks and
// trimmed, exactly as Ollama::withoutThinking gives it for all the pieces so far. Each piece
// costs time in its own length, never in the length of the answer so far, and the text inside
// reasoning blocks is never kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {

class ShownAnswer {
public:
    // Adds the next piece: UTF-8 that ends at a character's end.
    void add(std::string_view piece);

    // The text outside reasoning blocks, as far as it has come (before any block still open).
    const std::string& kept() const { return kept_; }
    // What shows: withoutThinking of all the pieces, as the bytes [shownFrom, shownTo) of kept().
    std::size_t shownFrom() const;
    std::size_t shownTo() const;
    std::string_view shown() const { return std::string_view(kept_).substr(shownFrom(), shownTo() - shownFrom()); }

    // The shortest kept() has been since the last call (it shrinks when an opening tag is
    // completed and taken out), and starts counting again from its length now.
    std::size_t takeShortest();

private:
    void keep(std::string_view character, char32_t code);

    std::string kept_;
    bool inBlock_ = false;
    // How much of "</think>" the text in a block has matched so far.
    std::size_t closing_ = 0;
    // The first character that is no white space, and the end of the last one; npos and 0
    // while there is none.
    std::size_t firstVisible_ = std::string::npos;
    std::size_t lastVisibleEnd_ = 0;
    // Each "<" kept, with lastVisibleEnd_ as it was just before it: when an opening tag is
    // taken out, the end of the last visible character before it comes back from here.
    std::vector<std::pair<std::size_t, std::size_t>> openings_;
    std::size_t shortest_ = 0;
};

}  // namespace quillory
