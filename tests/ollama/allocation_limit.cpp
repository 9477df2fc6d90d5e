// The program's own operator new and delete, which AllocationLimit can make fail.
#include "allocation_limit.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> limit{0};  // 0: no limit

}  // namespace

namespace quillory::testing {

AllocationLimit::AllocationLimit(std::size_t bytes) { limit = bytes; }
AllocationLimit::~AllocationLimit() { limit = 0; }

}  // namespace quillory::testing

void* operator new(std::size_t size) {
    const std::size_t bytes = limit.load();
    if (bytes != 0 && size >= bytes) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
