// Which X display names can be XWayland's: only a display of this machine has a server whose
// keyboard can be asked here; one forwarded by ssh (localhost:10) or on another host is no
// XWayland of this session.
#include "platform/x11/xwayland.h"

#include <gtest/gtest.h>

namespace quillory::x11 {
namespace {

TEST(XwaylandDisplay, OnlyADisplayOfThisMachineHasANumberHere) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {":0", 0},
        {":1.0", 1},
        {"unix:12", 12},
        {"localhost:10.0", std::nullopt},
        {"elsewhere.example:0", std::nullopt},
        {"", std::nullopt},
        {":", std::nullopt},
        {":x", std::nullopt},
        {":1x", std::nullopt},
    };
    for (const auto& [display, number] : cases) EXPECT_EQ(localDisplayNumber(display), number) << display;
}

}  // namespace
}  // namespace quillory::x11
