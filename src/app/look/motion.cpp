#include "app/look/motion.h"

#include <atomic>

namespace quillory::Motion {
namespace {

std::atomic<bool> reducedMotion{false};

}  // namespace

bool reduced() { return reducedMotion.load(std::memory_order_relaxed); }

void setReduced(bool reduced) { reducedMotion.store(reduced, std::memory_order_relaxed); }

int duration(int milliseconds) { return reduced() ? 0 : milliseconds; }

}  // namespace quillory::Motion
