// quillory-mcp started while another program keeps the history database to itself: it says so
// in the words the application uses, never SQLite's.
#include "core/store/store_error.h"
#include "library_fixture.h"
#include "program.h"

#include "store/history_store_test_support.h"

#include <gtest/gtest.h>

using quillory::StoreError;
using quillory::testing::Database;
using quillory::testing::TempFolder;
using quillory::testing::writeLibrary;

// Instead of serving answers without the titles and addresses of a version it could not read.
TEST(ServerHeldDatabase, StartingWhileTheFileIsKeptFromItSaysWhy) {
    TempFolder library;
    writeLibrary(library.path(), {});
    Database holder(library.path() / "history.sqlite");
    holder.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM memory_slots WHERE 0;");
    const auto run =
        quillory::testing::Program::run(QUILLORY_MCP_PROGRAM, {{"--library", library.path().string()}, {}, {}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, "quillory-mcp: " + std::string(StoreError::heldMessage) + "\n");
    EXPECT_EQ(run.output, "");
}
