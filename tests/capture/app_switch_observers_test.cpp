// What the screen backends' switch watchers report when their desktop says which application
// is in front: the observers remember the last one and pass on only real switches.
#include "core/capture/screen_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

ScreenApp named(const std::string& id) { return ScreenApp{id, id}; }
ScreenApp ourApp() { return ScreenApp{"", "Quillory", 42, true}; }
ScreenApp namelessApp() { return ScreenApp{}; }

// "ours" for this process's windows, "-" for a window that names no application.
std::string switchWord(const ScreenApp& a) { return a.ours ? "ours" : a.id.empty() ? "-" : a.id; }

TEST(AppSwitchObservers, PassOnOnlyTheSwitchesOfTheFrontApplication) {
    struct Case {
        const char* what;
        std::vector<ScreenApp> start;     // reported before anyone observes
        std::vector<ScreenApp> reported;  // then, while observed
        std::vector<std::string> switches;
    };
    const Case cases[] = {
        {"another application", {named("a")}, {named("b")}, {"b"}},
        {"focus moving within one application", {named("a")}, {named("a"), named("a")}, {}},
        {"back and forth", {named("a")}, {named("b"), named("a"), named("b")}, {"b", "a", "b"}},
        // Window managers pass through windows that name nobody while focus moves.
        {"a nameless window between two of one application", {named("a")}, {namelessApp(), named("a")}, {}},
        {"a nameless window between two applications", {named("a")}, {namelessApp(), named("b")}, {"b"}},
        {"our windows after another's and back", {named("a")}, {ourApp(), ourApp(), named("a")}, {"ours", "a"}},
        {"the first report observed", {}, {named("a"), named("a")}, {"a"}},
        {"a nameless window first", {}, {namelessApp(), named("a")}, {"a"}},
    };
    for (const Case& c : cases) {
        AppSwitchObservers observers;
        for (const ScreenApp& a : c.start) observers.frontChanged(a);
        std::vector<std::string> seen;
        observers.add([&](const ScreenApp& a) { seen.push_back(switchWord(a)); });
        for (const ScreenApp& a : c.reported) observers.frontChanged(a);
        EXPECT_EQ(seen, c.switches) << c.what;
    }
}

TEST(AppSwitchObservers, BeginFromTheApplicationInFrontUnlessOneIsKnown) {
    struct Case {
        const char* what;
        std::vector<ScreenApp> before;  // reported before startFrom(a)
        std::vector<ScreenApp> reported;
        std::vector<std::string> switches;
    };
    const Case cases[] = {
        {"the same application next", {}, {named("a")}, {}},
        {"another next", {}, {named("b")}, {"b"}},
        // Already watching: the reports count, not the later starting point.
        {"a known front application stays", {named("b")}, {named("b"), named("a")}, {"a"}},
    };
    for (const Case& c : cases) {
        AppSwitchObservers observers;
        for (const ScreenApp& a : c.before) observers.frontChanged(a);
        observers.startFrom(named("a"));
        std::vector<std::string> seen;
        observers.add([&](const ScreenApp& a) { seen.push_back(switchWord(a)); });
        for (const ScreenApp& a : c.reported) observers.frontChanged(a);
        EXPECT_EQ(seen, c.switches) << c.what;
    }
}

}  // namespace
}  // namespace quillory
