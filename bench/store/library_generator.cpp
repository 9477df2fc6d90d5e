/*
 * Builds a reproducible synthetic history library for benchmarks. A seeded splitmix64 generator
 * drives every random choice: a 20,000-word vocabulary sampled by Zipf weight, phrases drawn from
 * it, and applications picked by weight. generate() makes the memories in runs that share one
 * application and title, spaced 30 seconds apart up to generatedEnd, and inserts them in batches.
 * generatedLibrary reuses a store that already holds the asked count and otherwise wipes and
 * refills it, while generatedLibraryFolder remembers each count's folder for the rest of the
 * process.
 */
#include "library_generator.h"

#include "core/store/history_store_testing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::bench {

namespace {

// splitmix64: fast, and the same library for the same seed on every machine.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits scaled by 2^-53 give a double in [0, 1) that is spaced evenly and exactly
    // representable.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // n must be nonzero, since the modulo divides by it.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

private:
    std::uint64_t state_;
};

constexpr std::array<std::string_view, 48> commonWords = {
    "the", "and", "to", "of", "a", "in", "is", "for", "on", "that", "with", "you", "it", "this", "be", "are",
    "as", "at", "or", "from", "by", "not", "we", "your", "file", "new", "all", "can", "will", "more", "edit",
    "view", "help", "window", "open", "save", "search", "settings", "home", "close", "share", "today", "bir",
    "ve", "bu", "ile", "için", "daha"};

constexpr std::array<std::string_view, 96> domainWords = {
    "invoice", "meeting", "budget", "release", "kernel", "deploy", "chair", "review", "design", "report",
    "project", "customer", "server", "database", "backup", "error", "warning", "compile", "linker", "commit",
    "branch", "merge", "issue", "ticket", "sprint", "roadmap", "calendar", "schedule", "payment", "order",
    "shipping", "account", "password", "security", "network", "printer", "document", "spreadsheet", "slides",
    "presentation", "quarterly", "revenue", "forecast", "contract", "lawyer", "doctor", "appointment",
    "flight", "hotel", "booking", "recipe", "garden", "music", "playlist", "podcast", "episode", "article",
    "research", "paper", "thesis", "library", "python", "function", "variable", "compiler", "terminal",
    "docker", "container", "cluster", "metrics", "latency", "dashboard", "alert", "incident", "postmortem",
    "interview", "candidate", "salary", "benefits", "vacation", "weather", "traffic", "recording", "screenshot",
    "toplantı", "fatura", "bütçe", "rapor", "müşteri", "sipariş", "ışık", "bilgi", "kitap", "şifre", "güncelleme"};

constexpr std::array<std::string_view, 24> syllables = {"ka", "lo", "mi", "ter", "san", "po", "ri", "ven", "do", "stra", "nel", "qu",
                                                      "bo", "zi", "fen", "ar", "tu", "ge", "lin", "mor", "es", "pha", "ro", "chi"};

struct App {
    std::string_view name;
    std::string_view bundle;
    double weight;
    bool browser;
};

// The weights sum to 1.00, which pickApp relies on; only Firefox is marked as a browser, so only
// its memories get links.
constexpr std::array<App, 8> apps = {{
    {"Firefox", "org.mozilla.firefox", 0.30, true},
    {"Terminal", "org.gnome.Terminal", 0.18, false},
    {"Code", "code", 0.17, false},
    {"Slack", "com.slack.Slack", 0.12, false},
    {"Thunderbird", "org.mozilla.Thunderbird", 0.09, false},
    {"LibreOffice Writer", "libreoffice-writer", 0.07, false},
    {"Files", "org.gnome.Nautilus", 0.05, false},
    {"Spotify", "com.spotify.Client", 0.02, false},
}};

// The vocabulary in order of frequency, with cumulative Zipf weights for sampling.
class Vocabulary {
public:
    Vocabulary() {
        for (auto word : commonWords) words_.emplace_back(word);
        for (auto word : domainWords) words_.emplace_back(word);
        // The fixed seed keeps the vocabulary the same whatever seed generate() is given.
        // Duplicate made-up words are not removed, so one word can hold several ranks.
        Random random(99);
        while (words_.size() < 20000) {
            std::string word;
            // Each made-up word has two to four syllables.
            const std::size_t parts = 2 + random.below(3);
            for (std::size_t i = 0; i < parts; ++i) word += syllables[random.below(syllables.size())];
            words_.push_back(std::move(word));
        }
        double total = 0;
        for (std::size_t rank = 0; rank < words_.size(); ++rank) {
            // Rank r weighs 1/r^1.05, so rank 1 weighs 1 and rank 2 weighs about 0.483.
            total += 1.0 / std::pow(static_cast<double>(rank + 1), 1.05);
            cumulative_.push_back(total);
        }
        // After dividing, the last entry is exactly 1.0, so the running totals form a cumulative
        // distribution.
        for (auto& c : cumulative_) c /= total;
    }
    const std::string& sample(Random& random) const {
        // This finds the first total not below the draw; a draw of 0 gives rank 0, "the".
        const auto it = std::lower_bound(cumulative_.begin(), cumulative_.end(), random.unit());
        // The clamp keeps the index inside words_ even if lower_bound returns the end.
        return words_[std::min<std::size_t>(it - cumulative_.begin(), words_.size() - 1)];
    }

private:
    std::vector<std::string> words_;
    std::vector<double> cumulative_;
};

std::string phrase(const Vocabulary& vocabulary, Random& random, std::size_t words) {
    std::string out;
    for (std::size_t i = 0; i < words; ++i) {
        // No separator comes before the first word, and about one separator in twelve is a line
        // break.
        if (i) out += (random.below(12) == 0) ? "\n" : " ";
        out += vocabulary.sample(random);
    }
    return out;
}

const App& pickApp(Random& random) {
    double r = random.unit();
    for (const auto& app : apps) {
        // For r = 0.5, Firefox leaves 0.20 and Terminal leaves 0.02, which is below 0.17, so Code
        // is chosen.
        if (r < app.weight) return app;
        r -= app.weight;
    }
    // This is only reached if rounding carries r past every weight.
    return apps.front();
}

}  // namespace

void generate(HistoryStore& store, std::size_t count, std::uint64_t seed) {
    // The vocabulary is built once per process and shared by every call.
    static const Vocabulary vocabulary;
    Random random(seed);
    constexpr std::size_t batchSize = 20000;
    std::vector<Memory> batch;
    batch.reserve(batchSize);
    const App* app = &apps.front();
    std::string title;
    for (std::size_t i = 0; i < count; ++i) {
        // The owner stays in one application for a few minutes at a time.
        if (i == 0 || random.below(8) == 0) {
            // With a one-in-eight chance per memory, a run lasts eight memories on average, about
            // four minutes at 30 seconds each.
            app = &pickApp(random);
            // Titles have two to six words.
            title = phrase(vocabulary, random, 2 + random.below(5));
        }
        Memory memory;
        // The seed in the id keeps libraries made with different seeds from colliding.
        memory.id = "gen-" + std::to_string(seed) + "-" + std::to_string(i);
        // The last memory lands at generatedEnd minus 30 s plus up to 4.999 s of jitter. The
        // jitter stays under the 30 s step, so timestamps keep the order of i.
        memory.timestamp = generatedEnd - 30.0 * static_cast<double>(count - i) + random.below(5000) / 1000.0;
        memory.appName = app->name;
        memory.bundleID = app->bundle;
        // The text has 70 to 110 words.
        memory.text = phrase(vocabulary, random, 70 + random.below(41));
        memory.filename = memory.id + ".jpg";
        // The size is 150,000 to 399,999 bytes.
        memory.bytes = 150000 + static_cast<std::int64_t>(random.below(250000));
        memory.title = title;
        if (app->browser)
            memory.link = "https://" + vocabulary.sample(random) + ".example/" + vocabulary.sample(random);
        batch.push_back(std::move(memory));
        // Flushing on the last item inserts a partly filled final batch, and a count of 0 inserts
        // nothing.
        if (batch.size() == batchSize || i + 1 == count) {
            HistoryStoreTesting::insert(store, batch);
            batch.clear();
        }
    }
}

std::unique_ptr<HistoryStore> generatedLibrary(const std::filesystem::path& folder, std::size_t count) {
    auto store = std::make_unique<HistoryStore>(folder);
    // Only the row count decides reuse; the seed and content are not checked.
    const auto existing = static_cast<std::size_t>(store->stats().count);
    if (existing == count) return store;
    if (existing != 0) {
        // The store is closed before its folder is removed.
        store.reset();
        std::filesystem::remove_all(folder);
        store = std::make_unique<HistoryStore>(folder);
    }
    std::cerr << "generating " << count << " memories in " << folder << "\n";
    generate(*store, count);
    return store;
}

std::filesystem::path generatedLibraryFolder(std::size_t count) {
    static std::map<std::size_t, std::filesystem::path> made;
    if (const auto found = made.find(count); found != made.end()) return found->second;
    const char* dir = std::getenv("QUILLORY_BENCH_DIR");
    const std::filesystem::path base =
        dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path() / "quillory-bench";
    const auto folder = base / ("library-" + std::to_string(count));
    // The returned store is discarded here, which closes it.
    generatedLibrary(folder, count);
    return made[count] = folder;
}

}  // namespace quillory::bench
