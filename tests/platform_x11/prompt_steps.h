// Menus and passphrase prompts and what they do with the keyboard, step by step, with what the
// screen must answer at each: the stories the X11 screen (under Xvfb with openbox) and XWayland
// (under Sway) share, told with x_client windows.
#pragma once

#include "core/capture/screen_source.h"
#include "x11_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace quillory::testing {

struct PromptWorld {
    ScreenSource& screen;
    // Brings the window of `client`, titled `title`, to the front, and waits until the screen
    // says it is.
    std::function<void(const XClient& client, const std::string& title)> activate;
    // An X client (x_client's arguments) that holds the keyboard over whatever is in front.
    std::function<std::unique_ptr<XClient>(const std::vector<std::string>& arguments)> client;
};

// An open menu holds the keyboard as a prompt does: the active window's application's own is no
// prompt, another application's may be.
inline void expectMenuSteps(PromptWorld& world) {
    const auto editor = world.client({"--class", "Editor", "--title", "notes"});
    const auto other = world.client({"--class", "Other", "--title", "elsewhere", "--rect", "900,400,300,200"});
    world.activate(*editor, "notes");
    ASSERT_FALSE(world.screen.secureInputActive());
    struct Case {
        const char* what;
        XClient& client;
        bool secure;
    };
    for (const Case& c : {Case{"the active window's application", *editor, false}, Case{"another application", *other, true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.client.command("menu 150 150 200 300").rfind("menu ", 0), 0u);
        ASSERT_EQ(c.client.command("grab"), "grabbed");
        EXPECT_EQ(world.screen.secureInputActive(), c.secure);
        ASSERT_EQ(c.client.command("release"), "released");
        ASSERT_EQ(c.client.command("close menu"), "closed");
        EXPECT_FALSE(world.screen.secureInputActive());
    }
}

// A GTK 2 prompt lets the keyboard go as its own menu closes, a Qt one as the focus leaves its
// entry: neither may end its being secure input while its window is up and in front. A window
// that was in front while the keyboard was free is no prompt: another client holding the
// keyboard over it (a launcher, the window manager's switcher) counts only while it holds it.
inline void expectPromptSteps(PromptWorld& world) {
    const auto editor = world.client({"--class", "Editor", "--title", "notes"});
    world.activate(*editor, "notes");
    ASSERT_FALSE(world.screen.secureInputActive());

    auto prompt = world.client({"--class", "Pinentry", "--title", "passphrase", "--rect", "900,400,300,200"});
    const auto launcher = world.client({"--class", "Launcher", "--title", "launcher", "--rect", "1400,100,200,100"});
    struct Step {
        const char* what;
        std::function<void()> change;
        bool secure;
    };
    const auto command = [](XClient& client, const std::string& line, const std::string& answer) {
        return [&client, line, answer] { ASSERT_EQ(client.command(line).rfind(answer, 0), 0u) << line; };
    };
    const auto both = [](std::function<void()> first, std::function<void()> second) {
        return [first, second] {
            first();
            second();
        };
    };
    const Step steps[] = {
        {"the prompt comes to the front and takes the keyboard",
         both([&] { world.activate(*prompt, "passphrase"); }, command(*prompt, "grab", "grabbed")), true},
        {"it opens a menu of its own", command(*prompt, "menu 950 450 150 200", "menu "), true},
        {"the menu closes, and lets the keyboard go with it",
         both(command(*prompt, "close menu", "closed"), command(*prompt, "release", "released")), true},
        {"it takes the keyboard again, and a click lets it go",
         both(command(*prompt, "grab", "grabbed"), command(*prompt, "release", "released")), true},
        {"another window comes to the front while the prompt stays up", [&] { world.activate(*editor, "notes"); }, false},
        {"the prompt comes back to the front and takes the keyboard",
         both([&] { world.activate(*prompt, "passphrase"); }, command(*prompt, "grab", "grabbed")), true},
        {"its menu closes, and lets the keyboard go",
         both(command(*prompt, "menu 950 450 150 200", "menu "),
              both(command(*prompt, "close menu", "closed"), command(*prompt, "release", "released"))),
         true},
        {"the prompt goes", [&] {
             prompt.reset();
             world.activate(*editor, "notes");
         }, false},
        {"a launcher takes the keyboard over the window in front", command(*launcher, "grab", "grabbed"), true},
        {"the launcher lets it go", command(*launcher, "release", "released"), false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_EQ(world.screen.secureInputActive(), step.secure);
        EXPECT_EQ(world.screen.secureInputActive(), step.secure) << "asked again";
    }
}

}  // namespace quillory::testing
