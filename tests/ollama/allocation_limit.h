// Makes large allocations of this test program fail while a limit is in force, as they would
// once memory runs out; smaller ones, and every one outside the limit's scope, succeed.
#pragma once

#include <cstddef>

namespace quillory::testing {

class AllocationLimit {
public:
    // Allocations of `bytes` or more throw std::bad_alloc, on every thread.
    explicit AllocationLimit(std::size_t bytes);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

}  // namespace quillory::testing
