// What every screen source and app-switch watcher must do, whatever stands behind it: one
// suite, run against the scripted fake (tests/capture) and against a real X server
// (tests/platform_x11), so that tests built on the fake rely on real behaviour.
//
// A binary runs it by compiling screen_contract.cpp and instantiating the suite with a
// factory of its world:
//   INSTANTIATE_TEST_SUITE_P(Fake, ScreenContract, ::testing::Values(WorldFactory{"scripted", makeWorld}),
//                            worldName);
#pragma once

#include "core/capture/screen_source.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace quillory::testing {

// A desktop the suite can change: it opens windows, activates them and holds the keyboard.
class ScreenWorld {
public:
    virtual ~ScreenWorld() = default;
    virtual ScreenSource& screen() = 0;
    // A watcher of the same screen.
    virtual AppSwitchWatcher& watcher() = 0;
    // A managed main window of an application whose window class is `windowClass` (and
    // which has no desktop entry), filled with `rgb`; returns its entry in windows() once
    // it is on screen.
    virtual ScreenWindow openWindow(const std::string& windowClass, const std::string& title, const ScreenRect& frame,
                                    std::uint32_t rgb) = 0;
    // An unmanaged pop-up menu of that application at `frame`.
    virtual ScreenWindow openMenu(const std::string& windowClass, const ScreenRect& frame) = 0;
    // A managed window of this very process.
    virtual ScreenWindow openOwnWindow(const ScreenRect& frame) = 0;
    virtual void activate(std::uint32_t window) = 0;
    // Another client takes the keyboard (as a password prompt does) or lets it go.
    virtual void holdKeyboard(bool held) = 0;
    // Whether `condition` holds, now or (on a real server) within a few seconds.
    virtual bool eventually(const std::function<bool()>& condition) = 0;
};

struct WorldFactory {
    std::string name;
    std::function<std::unique_ptr<ScreenWorld>()> make;

    friend void PrintTo(const WorldFactory& factory, std::ostream* out) { *out << factory.name; }
};

inline std::string worldName(const ::testing::TestParamInfo<WorldFactory>& info) { return info.param.name; }

class ScreenContract : public ::testing::TestWithParam<WorldFactory> {
protected:
    // A factory that returns nothing skips the suite (no display to test on).
    void SetUp() override {
        world_ = GetParam().make();
        if (!world_) GTEST_SKIP() << "no screen to test";
    }
    void TearDown() override { world_.reset(); }
    ScreenWorld& world() { return *world_; }

private:
    std::unique_ptr<ScreenWorld> world_;
};

}  // namespace quillory::testing
