// Saves moments into a library for a while, as the application does while it records:
//   mcp_test_writer <library> <count>
// Each moment holds the word "concurrent" so that searches keep finding new rows.
#include "core/store/history_store.h"
#include "core/store/history_store_testing.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mcp_test_writer <library> <count>\n");
        return 2;
    }
    try {
        quillory::HistoryStore store{std::filesystem::path(argv[1])};
        const int count = std::atoi(argv[2]);
        for (int i = 0; i < count; ++i) {
            const std::string id = "writer-" + std::to_string(i);
            quillory::Memory memory{id, 1'700'000'000.0 + i, "Editor", "org.example.editor",
                                    "concurrent save number " + std::to_string(i) + " with some more words to index",
                                    id + ".jpg", 1000, "Draft " + std::to_string(i), ""};
            quillory::HistoryStoreTesting::insert(store, {memory});
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mcp_test_writer: %s\n", error.what());
        return 1;
    }
    return 0;
}
