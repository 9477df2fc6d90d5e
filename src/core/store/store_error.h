// The error of the history store and its helpers: one message written for the owner
// (SQLite failures carry SQLite's own message). File-system errors are not wrapped.
#pragma once

#include <stdexcept>
#include <string>

namespace quillory {

class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string& message) : std::runtime_error(message), message_(message) {}
    // The whole message; what() ends at a NUL character that a method name or argument
    // quoted in it may hold.
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

}  // namespace quillory
