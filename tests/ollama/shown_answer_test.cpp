/*
 * Checks ShownAnswer, which takes an answer piece by piece, against Ollama::withoutThinking
 * applied to the whole text received so far. expectShownLikeWithoutThinking feeds pieces one at a
 * time and compares shown() after each. When the span is unchanged at its start and not shortened
 * before the old end, it also requires the new text to extend the old. Texts are fed whole, split
 * at every character boundary, and one character at a time; random mixes of tag fragments follow.
 * A final test checks that an open block's text is not kept.
 */
#include "core/ollama/ollama.h"
#include "core/ollama/shown_answer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quillory {
namespace {

// After every piece the answer shows what withoutThinking gives for all of the pieces so far;
// and where it says that nothing before the old end changed, the new text continues the old.
void expectShownLikeWithoutThinking(const std::vector<std::string>& pieces) {
    ShownAnswer answer;
    std::string all;
    std::string before;
    std::size_t beforeFrom = 0, beforeTo = 0;
    for (const std::string& piece : pieces) {
        answer.add(piece);
        all += piece;
        ASSERT_EQ(answer.shown(), Ollama::withoutThinking(all)) << "after \"" << all << "\"";
        const std::size_t shortest = answer.takeShortest();
        // shownFrom unchanged, together with takeShortest and shownTo both at or past the old
        // shownTo, means nothing before the old end was rewritten.
        if (answer.shownFrom() == beforeFrom && shortest >= beforeTo && answer.shownTo() >= beforeTo) {
            ASSERT_TRUE(answer.shown().starts_with(before)) << "after \"" << all << "\"";
        }
        before = answer.shown();
        beforeFrom = answer.shownFrom();
        beforeTo = answer.shownTo();
    }
}

TEST(ShownAnswer, ShowsWhatWithoutThinkingGivesAfterEveryPiece) {
    const std::vector<std::string> texts = {
        "<think>plan</think>  word ",
        "word <think>still thinking",
        "  word <think>",
        "<think>a</think>one <think>b</think>two",
        "a </think> b",
        "<think>a<think>b</think>c</think>d",
        "<THINK>x</THINK> y",
        "\n\t answer \n",
        "<think></think>",
        "X<thi<think>inner</think>nk>hidden</think>shown",
        "\u3000 full-width spaces \u3000\u2028",
        "Paid on Monday [1].\n\n<think>or was it</think>\n Tuesday? <thin",
        " <<think>> </think>> <</think>",
        "caf\u00E9 <think>\u00E9</think\u00E9></think> done",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        expectShownLikeWithoutThinking({text});
        for (std::size_t cut = 1; cut < text.size(); ++cut) {
            // A byte of the form 10xxxxxx continues a UTF-8 character, so a cut there is skipped;
            // é, two bytes, is never split.
            if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) continue;  // inside a character
            expectShownLikeWithoutThinking({text.substr(0, cut), text.substr(cut)});
        }
        std::vector<std::string> characters;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = at + 1;
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
            characters.push_back(text.substr(at, end - at));
            at = end;
        }
        expectShownLikeWithoutThinking(characters);
    }
}

TEST(ShownAnswer, AgreesWithWithoutThinkingOnRandomStreams) {
    const std::vector<std::string> parts = {"<think>", "</think>", "<", ">", "/", "t", "h", "i", "n", "k",
                                            " ", "\n", "a", "\u00E9", "\u3000", "[1]"};
    // A fixed seed makes the 400 rounds identical on every run.
    std::mt19937 random(84);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> pieces;
        // Each round has 1 to 12 pieces of 0 to 4 parts, so empty pieces occur too.
        const int count = 1 + static_cast<int>(random() % 12);
        for (int p = 0; p < count; ++p) {
            std::string piece;
            const int length = static_cast<int>(random() % 5);
            for (int i = 0; i < length; ++i) piece += parts[random() % parts.size()];
            pieces.push_back(piece);
        }
        expectShownLikeWithoutThinking(pieces);
    }
}

TEST(ShownAnswer, KeepsNothingOfABlock) {
    ShownAnswer answer;
    answer.add("Paid <think>");
    for (int i = 0; i < 1000; ++i) answer.add(std::string(1000, 'x'));
    // A million x's inside the open block leave kept() at "Paid ", so block text is dropped as it
    // arrives.
    EXPECT_EQ(answer.kept(), "Paid ");
    EXPECT_EQ(answer.shown(), "Paid ");
}

}  // namespace
}  // namespace quillory
