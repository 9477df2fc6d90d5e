// XWayland's keyboard as the Wayland screen asks it, in the launcher's headless Sway with
// XWayland: an X11 client that holds it, as a password prompt does (GnuPG's GTK 2 prompt),
// is secure input; a menu of the active X11 application is not, unless the prompt holding the
// keyboard opened it; the focused window notices nothing of the question; and XWayland is never
// started, nor kept running, to be asked.
#include "platform/wayland/wayland_screen.h"

#include "wayland/sway_clients.h"
#include "x11_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace quillory::wayland {
namespace {

using namespace std::chrono_literals;
using quillory::testing::eventually;
using quillory::testing::swaymsg;
using quillory::testing::XClient;

// The XWayland of this session (serving $DISPLAY); 0 while none runs.
pid_t sessionXwayland() {
    const char* display = std::getenv("DISPLAY");
    if (!display) return 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string folder = entry.path().string();
        std::ifstream comm(folder + "/comm");
        std::string name;
        if (!std::getline(comm, name) || name != "Xwayland") continue;
        std::ifstream cmdline(folder + "/cmdline", std::ios::binary);
        const std::string arguments{std::istreambuf_iterator<char>(cmdline), {}};
        if (arguments.find(std::string(1, '\0') + display + '\0') != std::string::npos)
            return pid_t(std::stol(entry.path().filename().string()));
    }
    return 0;
}

class XwaylandKeyboardTest : public quillory::testing::SwayWithXwayland {
protected:
    // An X11 window titled `title`, once Sway shows it in front.
    std::unique_ptr<XClient> open(const std::string& windowClass, const std::string& title) {
        auto client = std::make_unique<XClient>(std::vector<std::string>{"--class", windowClass, "--title", title});
        EXPECT_TRUE(inFront(title));
        return client;
    }

    bool inFront(const std::string& title) {
        return eventually([&] {
            const auto front = screen_->frontWindow();
            return front && front->title == title;
        });
    }
};

TEST_F(XwaylandKeyboardTest, SecureInputIsSeenWhileAnX11ClientHoldsTheKeyboard) {
    const auto prompt = open("Prompt", "passphrase");
    EXPECT_FALSE(screen_->secureInputActive());
    ASSERT_EQ(prompt->command("grab"), "grabbed");
    EXPECT_TRUE(screen_->secureInputActive());
    EXPECT_TRUE(screen_->secureInputActive()) << "the question must not take the keyboard away";
    ASSERT_EQ(prompt->command("release"), "released");
    EXPECT_FALSE(screen_->secureInputActive());
}

// An open menu holds the keyboard too: the active application's own is no password prompt,
// another application's may be.
TEST_F(XwaylandKeyboardTest, AMenuOfTheActiveX11ApplicationIsNoSecureInput) {
    const auto editor = open("Editor", "notes");
    const auto other = open("Other", "elsewhere");
    swaymsg("[title=\"^notes$\"] focus");
    ASSERT_TRUE(inFront("notes"));
    struct Case {
        const char* what;
        XClient& client;
        bool secure;
    };
    for (const Case& c : {Case{"the active window's application", *editor, false},
                          Case{"another application", *other, true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.client.command("menu 150 150 200 300").rfind("menu ", 0), 0u);
        ASSERT_EQ(c.client.command("grab"), "grabbed");
        EXPECT_EQ(screen_->secureInputActive(), c.secure);
        ASSERT_EQ(c.client.command("release"), "released");
        ASSERT_EQ(c.client.command("close menu"), "closed");
    }
}

// A passphrase prompt that opens a menu of its own (a right-click into its entry) still holds
// the keyboard: the menu takes it over and gives it back. Once it is free, a menu of the active
// application is no prompt again.
TEST_F(XwaylandKeyboardTest, APromptsOwnMenuIsStillSecureInput) {
    const auto prompt = open("Prompt", "passphrase");
    ASSERT_EQ(prompt->command("grab"), "grabbed");
    EXPECT_TRUE(screen_->secureInputActive());
    ASSERT_EQ(prompt->command("menu 150 150 200 300").rfind("menu ", 0), 0u);
    EXPECT_TRUE(screen_->secureInputActive()) << "the prompt's own menu was taken for no prompt";
    ASSERT_EQ(prompt->command("close menu"), "closed");
    EXPECT_TRUE(screen_->secureInputActive());
    ASSERT_EQ(prompt->command("release"), "released");
    EXPECT_FALSE(screen_->secureInputActive());

    ASSERT_EQ(prompt->command("menu 150 150 200 300").rfind("menu ", 0), 0u);
    ASSERT_EQ(prompt->command("grab"), "grabbed");
    EXPECT_FALSE(screen_->secureInputActive());
}

// A question that took the keyboard for a moment would make the focused window lose and regain
// the focus at every capture.
TEST_F(XwaylandKeyboardTest, TheFocusedX11WindowDoesNotNoticeTheQuestion) {
    const auto field = open("Editor", "focused field");
    ASSERT_TRUE(eventually([&] { return quillory::testing::inputFocus() == field->id(); }));
    EXPECT_EQ(quillory::testing::focusEventsDuring(field->id(), [&] {
                  for (int i = 0; i < 5; ++i) EXPECT_FALSE(screen_->secureInputActive());
              }),
              0);
}

// Run in a Sway of its own, where no X11 client has connected yet: Sway starts XWayland for the
// first one, and a question must not be that client.
TEST_F(XwaylandKeyboardTest, XWaylandIsAskedOnlyWhileItRunsAndAgainWhenItComesBack) {
    ASSERT_EQ(sessionXwayland(), 0) << "run in a Sway of its own";
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(screen_->secureInputActive());
    EXPECT_EQ(sessionXwayland(), 0) << "asking started XWayland";

    {
        const auto prompt = open("Prompt", "first prompt");
        ASSERT_EQ(prompt->command("grab"), "grabbed");
        EXPECT_TRUE(screen_->secureInputActive());
        // XWayland goes away, ended as the desktop ends it with its last client. (Killed
        // outright, Sway 1.7 now and then starts a new one that never serves, or crashes.)
        const pid_t server = sessionXwayland();
        ASSERT_GT(server, 0);
        kill(server, SIGTERM);
        ASSERT_TRUE(eventually([] { return sessionXwayland() == 0; }));
        EXPECT_FALSE(screen_->secureInputActive());
        EXPECT_EQ(sessionXwayland(), 0) << "asking started XWayland again";
    }
    // The next X11 client brings it back, on the same display.
    const auto prompt = open("Prompt", "second prompt");
    ASSERT_EQ(prompt->command("grab"), "grabbed");
    EXPECT_TRUE(screen_->secureInputActive());
    ASSERT_EQ(prompt->command("release"), "released");
    EXPECT_FALSE(screen_->secureInputActive());
}

}  // namespace
}  // namespace quillory::wayland
