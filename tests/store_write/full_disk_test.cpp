// A full disk as the library is made: the opening fails saying the disk is full, and leaves no
// empty database behind to stand for a library; once there is room, the library opens.
#include "core/store/store_error.h"

#include "full_disk.h"
#include "store_write_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quillory;
using namespace quillory::testing;

TEST(FullDisk, AFirstOpeningOnAFullDiskLeavesNoDatabaseBehind) {
    FullDisk disk;
    TempFolder folder;
    const std::filesystem::path library = folder.path() / "Library";
    disk.setFull(true);
    try {
        HistoryStore store(library);
        FAIL() << "a library was opened on a full disk";
    } catch (const StoreError& error) {
        EXPECT_TRUE(error.isFull()) << error.message();
    }
    for (const char* name : {"history.sqlite", "history.sqlite-wal", "history.sqlite-shm", "history.sqlite-journal"}) {
        EXPECT_FALSE(std::filesystem::exists(library / name)) << name;
    }

    disk.setFull(false);
    HistoryStore store(library);
    store.save(memoryNamed("a"), jpegOf(100));
    EXPECT_EQ(store.stats().count, 1);
}

// A library that exists is never removed for a failure: what it holds stays.
TEST(FullDisk, AnExistingLibraryKeepsItsDatabaseWhateverTheOpeningMeets) {
    FullDisk disk;
    TempFolder folder;
    const std::filesystem::path library = folder.path() / "Library";
    {
        HistoryStore store(library);
        store.save(memoryNamed("a"), jpegOf(100));
    }
    disk.setFull(true);
    try {
        HistoryStore store(library);
    } catch (const StoreError&) {
    }
    disk.setFull(false);
    ASSERT_TRUE(std::filesystem::exists(library / "history.sqlite"));
    HistoryStore store(library);
    EXPECT_EQ(store.stats().count, 1);
}
