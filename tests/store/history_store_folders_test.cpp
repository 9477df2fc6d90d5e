// The library's own folders and database files are used only as they are: a link in their
// place, or a folder of another user, is refused with a sentence and left untouched, and
// nothing outside the library is removed, changed or waited on.
#include "core/store/history_store.h"
#include "core/store/history_store_testing.h"
#include "core/store/store_error.h"

#include "history_store_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <set>

namespace fs = std::filesystem;
using quillory::HistoryStore;
using quillory::Memory;
using quillory::StoreError;
using quillory::testing::fileBytes;
using quillory::testing::TempFolder;

namespace {

unsigned modeAt(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// A folder of someone else's documents, two hours old, open to all.
struct Outside {
    explicit Outside(const fs::path& folder) : folder(folder) {
        fs::create_directories(folder);
        for (const char* name : {"photo.jpg", "letter.txt"}) {
            std::ofstream(folder / name) << "keep me";
            const timeval old[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
            ::utimes((folder / name).c_str(), old);
        }
        ::chmod(folder.c_str(), 0755);
    }
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
        return found;
    }
    fs::path folder;
};

// Saves one picture so the library has rows, pictures and its database files.
void makeLibrary(const fs::path& root) {
    HistoryStore store(root);
    const quillory::Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE0};
    store.save(Memory{"a", 1'700'000'000, "Editor", "", "text", "a.jpg", 0, "", ""}, jpeg);
}

}  // namespace

// Pending linked to a folder of documents: a start that tidies interrupted saves would remove
// every one of them. The library's folders are refused instead, and the owner told which.
TEST(HistoryStoreFolders, ALinkedOrForeignLibraryFolderIsRefusedAndLeftAlone) {
    enum class Trouble { link, otherOwner };
    struct Case {
        const char* folder;  // inside the scratch folder; "Library" is the library itself
        Trouble trouble;
        const char* says;
    };
    const Case cases[] = {
        {"Library/Pending", Trouble::link, " is a link, not a real folder."},
        {"Library/Images", Trouble::link, " is a link, not a real folder."},
        {"Library", Trouble::link, " is a link, not a real folder."},
        {"Library/Pending", Trouble::otherOwner, " belongs to another user."},
        {"Library/Images", Trouble::otherOwner, " belongs to another user."},
        {"Library", Trouble::otherOwner, " belongs to another user."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.folder) + (row.trouble == Trouble::link ? " linked" : " of another user"));
        if (row.trouble == Trouble::otherOwner && ::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
        TempFolder temp;
        const fs::path root = temp.path() / "Library";
        makeLibrary(root);
        const fs::path folder = temp.path() / row.folder;
        const Outside outside(temp.path() / "Documents");
        if (row.trouble == Trouble::link) {
            if (folder == root) fs::copy(root, outside.folder, fs::copy_options::recursive | fs::copy_options::skip_existing);
            fs::remove_all(folder);
            fs::create_directory_symlink(outside.folder, folder);
        } else {
            ::chmod(folder.c_str(), 0777);
            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        }
        const auto before = outside.names();
        const unsigned folderMode = modeAt(folder);

        try {
            HistoryStore store(root);
            store.reconcile(60);
            ADD_FAILURE() << "opened";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.message(), folder.string() + row.says +
                                           " Quillory keeps its history only in real folders that belong to you, "
                                           "so it leaves this one as it is.");
        }
        EXPECT_EQ(outside.names(), before);
        EXPECT_EQ(modeAt(outside.folder), 0755u);
        EXPECT_EQ(modeAt(folder), folderMode);
    }
}

// A folder that the library was left open in becomes the owner's alone before anything is
// written: otherwise another user could plant a link in it.
TEST(HistoryStoreFolders, TheOwnersFoldersBecomeOwnerOnly) {
    TempFolder temp;
    const fs::path root = temp.path() / "Library";
    makeLibrary(root);
    for (const fs::path& folder : {root, root / "Images", root / "Pending"}) ::chmod(folder.c_str(), 0777);
    HistoryStore store(root);
    for (const fs::path& folder : {root, root / "Images", root / "Pending"}) EXPECT_EQ(modeAt(folder), 0700u) << folder;
}

// A folder swapped for a link while the store is open is not followed either.
TEST(HistoryStoreFolders, AFolderLinkedWhileOpenIsNotFollowed) {
    TempFolder temp;
    const fs::path root = temp.path() / "Library";
    makeLibrary(root);
    HistoryStore store(root);
    const Outside outside(temp.path() / "Documents");
    fs::rename(root / "Pending", temp.path() / "OldPending");
    fs::create_directory_symlink(outside.folder, root / "Pending");
    const auto before = outside.names();

    EXPECT_THROW(store.reconcile(60), StoreError);
    EXPECT_THROW(store.deleteAll(), StoreError);
    EXPECT_THROW(store.save(Memory{"b", 1'700'000'001, "Editor", "", "", "b.jpg", 0, "", ""}, quillory::Bytes{0xFF}),
                 StoreError);
    EXPECT_EQ(outside.names(), before);
}

// A link in place of the database or one of its companions is left as it is: the document it
// points at keeps its mode and its content, for the application and for quillory-mcp alike. A
// hard link, a second name of the document, is no more the library's own file.
TEST(HistoryStoreFolders, ALinkedDatabaseFileIsNotFollowed) {
    for (const bool hard : {false, true}) {
        for (const char* name : {"history.sqlite", "history.sqlite-wal", "history.sqlite-shm", "history.sqlite-journal"}) {
            SCOPED_TRACE(std::string(name) + (hard ? " a hard link" : " a symbolic link"));
            TempFolder temp;
            const fs::path root = temp.path() / "Library";
            makeLibrary(root);
            const fs::path document = temp.path() / "document.txt";
            std::ofstream(document) << "a document of the owner";
            ::chmod(document.c_str(), 0644);
            fs::remove(root / name);
            if (hard) {
                fs::create_hard_link(document, root / name);
            } else {
                fs::create_symlink(document, root / name);
            }

            // A hard link is no link to follow: the owner reads what was found and what to do.
            const std::string refusal =
                (root / name).string() +
                (hard ? " is a hard link: the same file also has another name elsewhere, and saving screenshots into "
                        "it would change that file too. Quillory leaves it as it is. To keep using this history, "
                        "put a plain copy of the file in its place."
                      : " is a link to another file. Quillory does not follow links in its library folder, so it "
                        "leaves the history database as it is.");
            try {
                HistoryStore store(root);
                ADD_FAILURE() << "opened";
            } catch (const StoreError& error) {
                EXPECT_EQ(error.message(), refusal);
            }
            // quillory-mcp gives the same reason for a link; for a hard link, its own: it saves
            // nothing.
            const std::string readingRefusal =
                hard ? (root / name).string() +
                           " is a hard link: the same file also has another name elsewhere. A change made to it "
                           "under that other name would get round the locks that keep reading apart from writing, so "
                           "quillory-mcp could read the history halfway through the change. It reads nothing from "
                           "it. To keep using this history, put a plain copy of the file in its place."
                     : refusal;
            try {
                HistoryStore::openReadingOnly(root);
                ADD_FAILURE() << "opened read-only";
            } catch (const StoreError& error) {
                EXPECT_EQ(error.message(), readingRefusal);
                EXPECT_EQ(error.message().find("saving"), std::string::npos);
            }
            EXPECT_EQ(modeAt(document), 0644u);
            EXPECT_TRUE(fileBytes(document) == "a document of the owner") << "the document was written into";
            if (hard) {
                EXPECT_EQ(fs::hard_link_count(root / name), 2u);
            } else {
                EXPECT_TRUE(fs::is_symlink(root / name));
            }
        }
    }
}

// A FIFO in place of a database file would hold the opening for good: it fails at once.
TEST(HistoryStoreFolders, AFifoInPlaceOfADatabaseFileFailsAtOnce) {
    for (const char* name : {"history.sqlite", "history.sqlite-wal", "history.sqlite-journal"}) {
        SCOPED_TRACE(name);
        TempFolder temp;
        const fs::path root = temp.path() / "Library";
        makeLibrary(root);
        fs::remove(root / name);
        ASSERT_EQ(::mkfifo((root / name).c_str(), 0600), 0);
        try {
            HistoryStore::openReadingOnly(root);
            ADD_FAILURE() << "opened read-only";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.message(), "Could not open the history database at " + (root / "history.sqlite").string() + ".");
        }
        try {
            HistoryStore store(root);
            ADD_FAILURE() << "opened";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.message(), "Could not open the history database.");
        }
    }
}
