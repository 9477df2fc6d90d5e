// Fills a library with realistic screenshots for benchmarks: about 90 words of recognised
// text each (a Zipf-distributed vocabulary), several applications with titles and, for the
// browser, page addresses, 30 seconds apart over as many days as the count needs.
#pragma once

#include "core/store/history_store.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace quillory::bench {

// The instant the newest generated memory is stamped with.
constexpr double generatedEnd = 1796083200;  // 2026-12-01 00:00 UTC

// Adds `count` memories to the store, in transactions of a few thousand rows.
void generate(HistoryStore& store, std::size_t count, std::uint64_t seed = 1);

// The library of `count` generated memories in `folder`, made on first use and reused after.
std::unique_ptr<HistoryStore> generatedLibrary(const std::filesystem::path& folder, std::size_t count);

// The folder of the library of `count` generated memories under $QUILLORY_BENCH_DIR (default:
// "quillory-bench" in the temporary folder), made on first use and reused after; the store that
// makes it is closed again.
std::filesystem::path generatedLibraryFolder(std::size_t count);

}  // namespace quillory::bench
