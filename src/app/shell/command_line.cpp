/*
 * Decides from the arguments alone whether the program should only print text. answer() scans the
 * arguments after the program name and returns the help or version text for the first question it
 * meets. It skips the value that follows any --snapshot option, so a value is never read as a
 * question. version() splices the build-time QUILLORY_VERSION macro into its text.
 */
#include "app/shell/command_line.h"

#include <string_view>

namespace quillory::CommandLine {

namespace {

// Every snapshot option takes the next argument as its value.
bool takesValue(std::string_view option) { return option.starts_with("--snapshot"); }

}  // namespace

std::optional<std::string> answer(int argc, const char* const* argv) {
    // The scan starts at 1 to skip the program name, and an earlier question wins over a later
    // one.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") return help();
        if (argument == "--version") return version();
        // For {quillory, --snapshot-query, --help}, i=1 matches, so i becomes 2 here and then 3 at
        // the loop step. --help is never compared, and the answer is nullopt.
        if (takesValue(argument)) ++i;
    }
    return std::nullopt;
}

// Adjacent string literals join at compile time, so QUILLORY_VERSION must expand to a string
// literal.
std::string version() { return "quillory " QUILLORY_VERSION "\n"; }

std::string help() {
    return "Usage: quillory [OPTION]...\n"
           "Keeps a private, searchable history of what was on your screen. Started without\n"
           "options it opens its window and records when recording is on; one instance runs per\n"
           "user, and a later start shows its window.\n"
           "\n"
           "  --demo                 show the sample history in a library of its own; yours is\n"
           "                         left untouched\n"
           "  --launched-at-login    start as at login does: the window is not left open\n"
           "  --snapshot FILE        with --demo, draw the main window into FILE (PNG) and quit;\n"
           "                         the manual page lists the other --snapshot options\n"
           "  -h, --help             show this help and quit\n"
           "      --version          show the version and quit\n"
           "\n"
           "The library lives in ~/.local/share/Quillory. quillory-mcp, beside this program,\n"
           "serves it read-only to AI assistants over MCP.\n";
}

}  // namespace quillory::CommandLine
