// Where the owner's library lives by default.
#pragma once

#include <filesystem>

namespace quillory::LibraryLocation {

// $XDG_DATA_HOME (default ~/.local/share) / "Quillory", or the older "Brenok" folder there
// when that folder holds history.sqlite. Creates nothing.
std::filesystem::path library();

}  // namespace quillory::LibraryLocation
