// Demo library folders: where they are made, that a planted name is never taken over, and which
// folders of ended demo processes are removed.
#include "app/model/app_model.h"
#include "app/model/demo_libraries.h"
#include "support/app/model_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace quillory {
namespace {

using testing::ModelFixture;
using testing::ScopedEnvironment;
using testing::TempFolder;
namespace fs = std::filesystem;

// The id of a process that has ended (and been reaped).
pid_t endedProcess() {
    // The child leaves at once through _exit, so it runs none of the parent's exit handlers and
    // flushes none of its copied stdio buffers.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    // Reaping is what makes the id ended: until it is waited for, the child lingers as a zombie
    // and its id still names a process. The kernel may hand the id out again later.
    waitpid(child, nullptr, 0);
    return child;
}

// Never in the runtime folder: a small memory-backed one the session's services need room in.
TEST(DemoLibraries, LiveInTheTemporaryFolder) {
    // Two distinct folders let the test tell which variable the parent comes from, and
    // XDG_RUNTIME_DIR is set so that ignoring it is shown even when it is available.
    TempFolder runtimeFolder;
    TempFolder temporaryFolder;
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", runtimeFolder.path().string());
    {
        // The inner scope restores TMPDIR on exit. A demo's folder is the parent joined with
        // "QuilloryDemo-" and the id, so 77 gives <TMPDIR>/QuilloryDemo-77.
        ScopedEnvironment temporary("TMPDIR", temporaryFolder.path().string());
        EXPECT_EQ(DemoLibraries::parentFolder(), temporaryFolder.path());
        EXPECT_EQ(DemoLibraries::folderFor(77), temporaryFolder.path() / "QuilloryDemo-77");
    }
    // With TMPDIR unset, the parent falls back to /tmp.
    ScopedEnvironment unset("TMPDIR", std::nullopt);
    EXPECT_EQ(DemoLibraries::parentFolder(), "/tmp");
}

TEST(DemoLibraries, AreMadePrivateAndNeverThroughSomethingPlantedAtTheirName) {
    TempFolder parent;
    const fs::path fresh = parent.path() / "QuilloryDemo-1";
    // lstat rather than stat, so a link at the name would be reported as a link instead of as its
    // target. The mode must be exactly 0700: only the owner may enter.
    DemoLibraries::create(fresh);
    struct stat info {};
    ASSERT_EQ(lstat(fresh.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder of ours left by an ended process with the same id starts empty.
    std::ofstream(fresh / "history.sqlite") << "old";
    // Creating over an existing real folder succeeds and empties it rather than failing.
    DemoLibraries::create(fresh);
    EXPECT_TRUE(fs::is_empty(fresh));

    const fs::path elsewhere = parent.path() / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path planted = parent.path() / "QuilloryDemo-2";
    // A directory link planted at the name must make create throw, and the link must still be
    // there afterwards, not replaced or followed.
    fs::create_directory_symlink(elsewhere, planted);
    EXPECT_THROW(DemoLibraries::create(planted), fs::filesystem_error);
    EXPECT_TRUE(fs::is_symlink(planted));

    const fs::path file = parent.path() / "QuilloryDemo-3";
    std::ofstream(file) << "not a folder";
    EXPECT_THROW(DemoLibraries::create(file), fs::filesystem_error);
}

TEST(DemoLibraries, TidyingRemovesOnlyRealFoldersOfOursWhoseProcessEnded) {
    TempFolder parent;
    // The ended id belongs to a reaped child. The running id is this process's parent, which stays
    // alive for the whole test.
    const auto at = [&](const std::string& name) { return parent.path() / name; };
    const std::string ended = std::to_string(endedProcess());
    const std::string running = std::to_string(getppid());
    const fs::path own = at("QuilloryDemo-" + std::to_string(getpid()));
    // Removed names are exactly a known prefix followed by an ended decimal id. Kept names break
    // that pattern: a leading sign, a trailing letter, an empty id, id 0, a foreign prefix, or a
    // live id.
    const std::vector<std::string> gone = {"QuilloryDemo-" + ended, "BrenokDemo-" + ended};
    const std::vector<std::string> kept = {"QuilloryDemo-" + running,     "QuilloryDemo-0",
                                           "QuilloryDemo-+" + ended,      "QuilloryDemo-" + ended + "x",
                                           "QuilloryDemo-",               "OtherDemo-" + ended};
    // Every folder gets a file inside it, so removal has to handle folders that are not empty.
    for (const auto* names : {&gone, &kept}) {
        for (const std::string& name : *names) {
            fs::create_directory(at(name));
            std::ofstream(at(name) / "history.sqlite") << "x";
        }
    }
    fs::create_directory(own);
    const fs::path target = at("target");
    fs::create_directory(target);
    std::ofstream(target / "keep") << "x";
    // A link with a removable-looking name must survive as a link, and the folder it points to
    // must keep its contents.
    const fs::path link = at("BrenokDemo-" + std::to_string(endedProcess()));
    fs::create_directory_symlink(target, link);
    const fs::path file = at("QuilloryDemo-" + std::to_string(endedProcess()));
    std::ofstream(file) << "a file";
    std::optional<fs::path> someoneElses;
    // Only root can hand a folder to another user and group id. A folder owned by someone else
    // must be kept.
    if (geteuid() == 0) {
        someoneElses = at("QuilloryDemo-" + std::to_string(endedProcess()));
        fs::create_directory(*someoneElses);
        ASSERT_EQ(chown(someoneElses->c_str(), 65534, 65534), 0);
    }

    const auto removed = DemoLibraries::tidy(parent.path(), own);

    // The size check also shows that the link, the plain file and the own folder were not counted
    // as removed.
    EXPECT_EQ(removed.size(), gone.size());
    for (const std::string& name : gone) EXPECT_FALSE(fs::exists(at(name))) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(at(name))) << name;
    EXPECT_TRUE(fs::exists(own));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(target / "keep")) << "a link's target is left alone";
    EXPECT_TRUE(fs::is_regular_file(file));
    if (someoneElses) {
        EXPECT_TRUE(fs::exists(*someoneElses));
    }
}

TEST(DemoLibraries, ADemoModelTidiesTheFoldersOfEndedDemoProcesses) {
    ModelFixture fixture;
    // A stale folder in the fixture's temporary folder, removed when the model starts with --demo.
    const fs::path stale = fixture.temporary() / ("QuilloryDemo-" + std::to_string(endedProcess()));
    fs::create_directory(stale);
    const AppModel& model = fixture.start({"--demo"});
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::is_directory(model.libraryRoot()));

    // A separate fixture started without --demo must leave its stale folder in place.
    ModelFixture owner;
    const fs::path kept = owner.temporary() / ("QuilloryDemo-" + std::to_string(endedProcess()));
    fs::create_directory(kept);
    owner.start();
    EXPECT_TRUE(fs::exists(kept)) << "only demo mode tidies";
}

}  // namespace
}  // namespace quillory
