#include "core/store/stopwords.h"

#include "core/text/unicode.h"

#include <array>
#include <vector>

namespace quillory {

template <typename Range>
WordSet::WordSet(const Range& words) {
    for (const auto& word : words) words_.insert(text::nfc(word));
}

bool WordSet::contains(std::string_view word) const { return words_.count(text::nfc(word)) != 0; }

namespace {

// "her" stands twice: the English pronoun and the Turkish word for "every".
constexpr std::array<std::string_view, 83> kCommon = {
    "the", "and", "for", "you", "your", "this", "that", "with", "from", "are", "was", "were", "have",
    "has", "not", "but", "all", "can", "will", "would", "there", "their", "them", "they", "what", "when",
    "which", "about", "into", "than", "then", "some", "more", "most", "other", "over", "only", "also",
    "just", "like", "new", "get", "got", "out", "off", "its", "his", "her", "our", "one", "two", "see",
    "how", "who", "why", "ve", "bir", "bu", "da", "de", "için", "ile", "gibi", "daha", "çok", "ama",
    "veya", "olarak", "kadar", "sonra", "önce", "her", "hep", "şey", "olan", "ise", "ya", "mi", "mı",
    "mu", "mü", "değil", "üzere"};

constexpr std::array<std::string_view, 100> kAsking = {
    "did", "does", "doing", "done", "been", "being", "had", "should", "could", "shall", "might", "must",
    "where", "whom", "whose", "here", "those", "these", "any", "anything", "something", "someone",
    "somebody", "everything", "nothing", "much", "many", "few", "again", "ago", "back", "last", "next",
    "still", "yet", "show", "find", "tell", "give", "list", "said", "say", "says", "saw", "seen", "look",
    "looked", "looking", "read", "reading", "remember", "recall", "please", "thing", "things", "stuff",
    "know", "want", "need", "open", "opened", "use", "used", "using", "work", "working", "worked", "went",
    "make", "made", "put", "nerede", "hangi", "kim", "kime", "kimin", "nasıl", "neden", "niye", "hani",
    "yaptım", "yaptığım", "gördüm", "gördüğüm", "baktım", "açtım", "vardı", "miydi", "mıydı", "bana",
    "beni", "benim", "şu", "göster", "bul", "söyle", "hatırla", "lütfen", "bugün", "dün"};

}  // namespace

namespace Stopwords {

const WordSet& common() {
    static const WordSet set(kCommon);
    return set;
}

const WordSet& asking() {
    static const WordSet set(kAsking);
    return set;
}

const WordSet& inQuestions() {
    static const WordSet set = [] {
        std::vector<std::string_view> all(kCommon.begin(), kCommon.end());
        all.insert(all.end(), kAsking.begin(), kAsking.end());
        return WordSet(all);
    }();
    return set;
}

}  // namespace Stopwords
}  // namespace quillory
