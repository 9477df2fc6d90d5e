// File sizes in decimal units, as file managers show them: "0 KB", "512 bytes", "4.7 GB".
#pragma once

#include <cstdint>
#include <string>

namespace quillory::text {

// Whole kilobytes, megabytes with one decimal, gigabytes and larger with two; trailing
// zeros are dropped ("1 GB", "4.7 GB", "1.23 GB"). Below a kilobyte the count of bytes
// ("1 byte", "999 bytes"); zero is "0 KB". The number follows the user's locale.
std::string formattedFileSize(std::int64_t bytes);
// The same in the given ICU locale ("en_US", "de_DE").
std::string formattedFileSize(std::int64_t bytes, const char* locale);

}  // namespace quillory::text
