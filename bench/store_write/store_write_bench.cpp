// The write side of the history store on a real disk: saving against plain write-and-flush of
// the same bytes, deletion and pruning on a 100,000-memory library (secure-delete beside the
// rebuild path), and loading 100,000 stored vectors of 768 dimensions.
//
// Libraries are made in $QUILLORY_BENCH_DIR, else in the temporary folder; for the save
// comparison both must be on the disk being measured.
#include "core/store/history_store.h"
#include "core/store/history_store_testing.h"
#include "core/store/save_steps.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace fs = std::filesystem;
using namespace quillory;

namespace {

constexpr std::size_t jpegSize = 400 * 1024;
constexpr int libraryMemories = 100'000;
constexpr int vectorDimensions = 768;
constexpr double firstTime = 1'700'000'000;

class ScratchFolder {
public:
    ScratchFolder() {
        const char* chosen = std::getenv("QUILLORY_BENCH_DIR");
        std::string pattern = (fs::path(chosen ? chosen : fs::temp_directory_path().c_str()) / "store-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

ImageVault benchVault() {
    ImageVault::Key key;
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return ImageVault(key);
}

Bytes randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// Screen text of about 120 words from a vocabulary of 5,000.
std::string screenText(std::mt19937& random) {
    static const std::vector<std::string> vocabulary = [] {
        std::vector<std::string> words;
        std::mt19937 made(7);
        for (int i = 0; i < 5000; ++i) {
            std::string word;
            const int length = 3 + static_cast<int>(made() % 8);
            for (int k = 0; k < length; ++k) word += static_cast<char>('a' + made() % 26);
            words.push_back(word);
        }
        return words;
    }();
    std::string text;
    for (int i = 0; i < 120; ++i) {
        // Skewed towards frequent words, as real text is.
        const auto index = static_cast<std::size_t>(std::pow(random() % 10'000 / 10'000.0, 3) * vocabulary.size());
        text += vocabulary[index];
        text += i % 12 == 11 ? '\n' : ' ';
    }
    return text;
}

Memory benchMemory(const std::string& id, double timestamp, std::mt19937& random) {
    static const char* apps[] = {"Firefox", "Terminal", "Code", "Files", "Mail", "Chat"};
    const std::string app = apps[random() % 6];
    return Memory{id, timestamp, app, "org.example." + app, screenText(random), id + ".jpg",
                  static_cast<std::int64_t>(jpegSize + 32), "Window of " + id, ""};
}

// One library of 100,000 memories with 768-dimension vectors, made on first use.
struct LargeLibrary {
    ScratchFolder folder;
    std::unique_ptr<HistoryStore> store;
    std::mt19937 random{42};
    int added = 0;

    LargeLibrary() {
        store = std::make_unique<HistoryStore>(folder.path(), benchVault());
        // One memory per transaction, as saving adds them, so the full-text index has the
        // segments a grown library has; unflushed, or building would take many minutes.
        sqlite3* db = HistoryStoreTesting::connection(*store);
        sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        for (int i = 0; i < libraryMemories; ++i) {
            HistoryStoreTesting::insert(*store, {benchMemory("m" + std::to_string(i), firstTime + i * 30.0, random)});
        }
        sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        std::vector<HistoryStore::StoredVector> vectors;
        std::normal_distribution<float> gaussian;
        for (int i = 0; i < libraryMemories; ++i) {
            std::vector<float> values(vectorDimensions);
            for (auto& v : values) v = gaussian(random);
            vectors.push_back({"m" + std::to_string(i), Vector(std::move(values))});
            if (vectors.size() == 5000) {
                store->saveEmbeddings(vectors, "bench-model");
                vectors.clear();
            }
        }
    }

    static LargeLibrary& shared() {
        static LargeLibrary library;
        return library;
    }

    // New memories stamped before every other, each with a picture file, for a deletion to take.
    std::vector<std::string> addOldest(int count) {
        std::vector<Memory> batch;
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            const std::string id = "old" + std::to_string(added++);
            batch.push_back(benchMemory(id, firstTime - 1'000'000 + i, random));
            std::ofstream(folder.path() / "Images" / (id + ".jpg")) << "picture";
            ids.push_back(id);
        }
        HistoryStoreTesting::insert(*store, batch);
        return ids;
    }
};

// What the store's save is measured against: the same bytes written and flushed to a new file
// on the same disk.
void BM_WriteAndFsync(benchmark::State& state) {
    ScratchFolder folder;
    const Bytes bytes = randomBytes(jpegSize + 32, 1);
    int n = 0;
    for (auto _ : state) {
        const auto path = folder.path() / ("plain" + std::to_string(n++) + ".jpg");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::fsync(fd) != 0) {
            state.SkipWithError("write failed");
            break;
        }
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_WriteAndFsync)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// When each step of the save under way was reached.
std::chrono::steady_clock::time_point stepTimes[4];

// A whole save of a 400 KB JPEG: marker, sealing, flushed atomic write, row, marker removed.
// The counters split it: sealing and writing the flushed temporary file, renaming it with the
// folder flushed, and the row's commit (each in ms per save).
void BM_Save(benchmark::State& state) {
    ScratchFolder folder;
    HistoryStore store(folder.path(), benchVault());
    const Bytes jpeg = randomBytes(jpegSize, 2);
    std::mt19937 random(3);
    SaveSteps::setHook([](SaveSteps::Step step) { stepTimes[static_cast<int>(step)] = std::chrono::steady_clock::now(); });
    double phases[3] = {0, 0, 0};
    int n = 0;
    for (auto _ : state) {
        const std::string id = "s" + std::to_string(n);
        store.save(benchMemory(id, firstTime + n, random), jpeg);
        for (int i = 0; i < 3; ++i) phases[i] += std::chrono::duration<double, std::milli>(stepTimes[i + 1] - stepTimes[i]).count();
        ++n;
    }
    SaveSteps::setHook(nullptr);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * jpeg.size()));
    const auto saves = static_cast<double>(state.iterations());
    state.counters["seal_write_ms"] = phases[0] / saves;
    state.counters["rename_ms"] = phases[1] / saves;
    state.counters["row_ms"] = phases[2] / saves;
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The sealing alone, of the same picture.
void BM_Seal(benchmark::State& state) {
    const ImageVault vault = benchVault();
    const Bytes jpeg = randomBytes(jpegSize, 2);
    for (auto _ : state) benchmark::DoNotOptimize(vault.sealed(jpeg));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * jpeg.size()));
}
BENCHMARK(BM_Seal)->Unit(benchmark::kMicrosecond);

// Deleting one memory of 100,000; with secure-delete (arg 1) or rebuilding the index (arg 0).
void BM_DeleteOne(benchmark::State& state) {
    auto& library = LargeLibrary::shared();
    HistoryStoreTesting::setPurgesDeletedTerms(*library.store, state.range(0) == 1);
    for (auto _ : state) {
        state.PauseTiming();
        const auto ids = library.addOldest(1);
        state.ResumeTiming();
        library.store->deleteMemory(ids.front());
    }
    HistoryStoreTesting::setPurgesDeletedTerms(*library.store, true);
}
BENCHMARK(BM_DeleteOne)->ArgName("secure_delete")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeleteOne)->ArgName("secure_delete")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Pruning the oldest `range(1)` memories of 100,000, with secure-delete (range(0) 1) or
// rebuilding (0). From one per hundred remaining on, the store rebuilds by itself.
void BM_Prune(benchmark::State& state) {
    auto& library = LargeLibrary::shared();
    HistoryStoreTesting::setPurgesDeletedTerms(*library.store, state.range(0) == 1);
    const int count = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        library.addOldest(count);
        state.ResumeTiming();
        library.store->prune(firstTime);
    }
    HistoryStoreTesting::setPurgesDeletedTerms(*library.store, true);
}
BENCHMARK(BM_Prune)->ArgNames({"secure_delete", "memories"})->Args({1, 10})->Args({1, 100})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Prune)->ArgNames({"secure_delete", "memories"})->Args({0, 100})->Args({1, 2000})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Loading every vector of a model: 100,000 x 768.
void BM_LoadEmbeddings(benchmark::State& state) {
    auto& library = LargeLibrary::shared();
    std::size_t loaded = 0;
    for (auto _ : state) {
        const auto vectors = library.store->embeddings("bench-model");
        loaded = vectors.size();
        benchmark::DoNotOptimize(vectors.data());
    }
    state.counters["vectors"] = static_cast<double>(loaded);
}
BENCHMARK(BM_LoadEmbeddings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
