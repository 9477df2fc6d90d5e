/*
 * Checks the desktop entry helpers against the format. execValue quotes an argument list into one
 * Exec value. unescapeValue and execArguments read such a value back into the same list.
 * readMainGroup keeps only the keys of the [Desktop Entry] group, and applicationId names a
 * .desktop file from where it lies among the search folders. One test round-trips writing and
 * reading, so a change to the quoting must keep both sides in step; the others pin each side alone
 * against hand-written values.
 */
#include "platform/xdg/desktop_file.h"

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quillory;
using quillory::testing::TempFolder;

namespace {

using Arguments = std::vector<std::string>;

}  // namespace

// Each case pairs an argument list with the exact Exec text. An argument with no reserved
// character stays bare, and any other is wrapped in double quotes, even one holding only a single
// quote. A percent sign is doubled even when bare, so 100% becomes 100%%. The C++ literals double
// every backslash again, so a quoted backslash is four backslashes in the file. A newline or tab
// becomes a two-character escape, and an empty argument becomes "".
TEST(DesktopFile, ExecValueQuotesWhatTheFormatReserves) {
    struct Case {
        Arguments arguments;
        std::string value;
    };
    // The format's own examples: a literal backslash in a quoted argument takes four
    // backslashes in the file, a dollar sign two backslashes.
    const Case cases[] = {
        {{"/usr/bin/quillory", "--launched-at-login"}, "/usr/bin/quillory --launched-at-login"},
        {{"/opt/My Apps/quillory"}, "\"/opt/My Apps/quillory\""},
        {{"/opt/it's/quillory"}, "\"/opt/it's/quillory\""},
        {{"/opt/say \"hi\"/quillory"}, "\"/opt/say \\\\\"hi\\\\\"/quillory\""},
        {{"/opt/back\\slash"}, "\"/opt/back\\\\\\\\slash\""},
        {{"/opt/$HOME/`id`"}, "\"/opt/\\\\$HOME/\\\\`id\\\\`\""},
        {{"/opt/100%/quillory"}, "/opt/100%%/quillory"},
        {{"/opt/a b%u"}, "\"/opt/a b%%u\""},
        {{"/opt/line\nbreak"}, "\"/opt/line\\nbreak\""},
        {{"/opt/tab\there"}, "\"/opt/tab\\there\""},
        {{"/opt/#;&|<>~*?()"}, "\"/opt/#;&|<>~*?()\""},
        {{""}, "\"\""},
    };
    // Every case holds at least one argument, so front() always has one to print.
    for (const auto& c : cases) EXPECT_EQ(DesktopFile::execValue(c.arguments), c.value) << c.arguments.front();
}

// Reading undoes two layers in order. unescapeValue undoes the string escapes of a key value, then
// execArguments splits by the Exec quoting rules. The result must be the exact list, including an
// empty argument, non-ASCII bytes and a raw carriage return.
TEST(DesktopFile, ExecArgumentsReadBackWhatWasWritten) {
    const Arguments samples[] = {
        {"/usr/bin/quillory", "--launched-at-login"},
        {"/home/ana/Mis Programas/Quillory's \"copy\"/quillory", "--launched-at-login"},
        {"/tmp/$(touch x)`id`\\n\\\\ 100% %f #", "--launched-at-login"},
        {"/tmp/ünïcödé/クイル", ""},
        {"/tmp/line\nbreak\tand tab\r", "x"},
    };
    for (const auto& arguments : samples) {
        const std::string stored = DesktopFile::execValue(arguments);
        // A raw newline would end the key's value early in the file, so the newline in the last
        // sample must be written as an escape.
        EXPECT_EQ(stored.find('\n'), std::string::npos) << "one line in the file";
        EXPECT_EQ(DesktopFile::execArguments(DesktopFile::unescapeValue(stored)), arguments) << stored;
    }
}

// These are values written by other tools. A field code such as %U or %f is dropped, and %%
// becomes one %, so --file=%f%% reads as --file=%. Runs of spaces and tabs separate arguments, and
// adjacent quoted parts join into one argument. An unclosed quote makes the whole value unreadable
// (nullopt) rather than a partial list. An empty value gives an empty list, not nullopt.
TEST(DesktopFile, ExecArgumentsOfEntriesWrittenElsewhere) {
    struct Case {
        std::string value;
        std::optional<Arguments> arguments;
    };
    const Case cases[] = {
        {"quillory %U", Arguments{"quillory"}},
        {"env LANG=C /opt/q/quillory --launched-at-login", Arguments{"env", "LANG=C", "/opt/q/quillory", "--launched-at-login"}},
        {"  /opt/q/quillory\t--x  ", Arguments{"/opt/q/quillory", "--x"}},
        {"/opt/q/quillory --file=%f%%", Arguments{"/opt/q/quillory", "--file=%"}},
        {"\"/opt/a b/quillory\"\"\" \"\"", Arguments{"/opt/a b/quillory", ""}},
        {"\"/opt/unclosed/quillory", std::nullopt},
        {"", Arguments{}},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopFile::execArguments(c.value), c.arguments) << c.value;
}

TEST(DesktopFile, ReadsOnlyTheDesktopEntryGroup) {
    TempFolder folder;
    const auto file = folder.path() / "x.desktop";
    std::ofstream(file) << "# comment\n"
                           "[Other]\nExec=other\n"
                           "[Desktop Entry]\n"
                           "Name = Quillory \n"
                           "Name=Second\n"
                           "Comment=A\\sB\\\\C\\tD\n"
                           "not a key\n"
                           "[Desktop Action New]\nExec=action\n";
    const auto keys = DesktopFile::readMainGroup(file);
    ASSERT_TRUE(keys);
    EXPECT_EQ(*keys, (DesktopFile::Keys{{"Name", "Quillory"}, {"Comment", "A B\\C\tD"}}));
    // A file that cannot be opened tests false, unlike a group with no keys.
    EXPECT_FALSE(DesktopFile::readMainGroup(folder.path() / "missing.desktop"));
}

TEST(DesktopFile, ApplicationIdsAreNamedAsTheScreenLayerNamesThem) {
    TempFolder folder;
    const auto data = folder.path() / "data/applications";
    const auto system = folder.path() / "system/applications";
    const auto put = [](const std::filesystem::path& file, const std::string& type) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "[Desktop Entry]\nType=" << type << "\nName=X\nExec=x\n";
    };
    put(data / "org.example.Editor.desktop", "Application");
    put(system / "kde/okular.desktop", "Application");
    put(system / "org.example.Editor.desktop", "Application");
    put(folder.path() / "Downloads/Thing.desktop", "Application");
    put(data / "site.desktop", "Link");
    put(data / "notes.txt", "Application");
    // Exported as a link from another tree, as Flatpak does, inside a vendor subfolder.
    put(folder.path() / "exports/org.example.Viewer.desktop", "Application");
    // The link lies inside system while its target lies outside every folder, so vendor-viewer
    // shows that the id comes from the link's own path.
    std::filesystem::create_directories(system / "vendor");
    std::filesystem::create_symlink(folder.path() / "exports/org.example.Viewer.desktop",
                                    system / "vendor/viewer.desktop");
    const std::vector<std::filesystem::path> folders{data, system};

    struct Case {
        std::filesystem::path file;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {data / "org.example.Editor.desktop", "org.example.Editor"},
        {system / "kde/okular.desktop", "kde-okular"},
        {system / "kde/../org.example.Editor.desktop", "org.example.Editor"},
        {system / "vendor/viewer.desktop", "vendor-viewer"},
        {folder.path() / "Downloads/Thing.desktop", "Thing"},
        {data / "site.desktop", std::nullopt},
        {data / "notes.txt", std::nullopt},
        {data / "missing.desktop", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopFile::applicationId(c.file, folders), c.id) << c.file;
}
