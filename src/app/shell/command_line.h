// The questions the program answers from its command line alone, before it needs a display:
// `--help` and `--version` print on standard output and the program ends with status 0.
//
//   if (const auto text = CommandLine::answer(argc, argv)) { std::cout << *text; return 0; }
#pragma once

#include <optional>
#include <string>

namespace quillory::CommandLine {

// The text that answers the command line, or none when the program should start. The value
// after an option that takes one (the --snapshot options) is never read as a question, so
// `--snapshot-query --help` searches for "--help".
std::optional<std::string> answer(int argc, const char* const* argv);

std::string help();
// "quillory" and the version, as a package names it.
std::string version();

}  // namespace quillory::CommandLine
