/*
 * Tests TimeZoneWatch, which emits changed when the local-time link leads to a zone file with
 * different contents, or when the file it resolves to is rewritten. Each test builds a scratch
 * folder of small zone files and a link to one of them, then changes it as system tools do. The
 * check is then run either by calling check() directly or by spinning the event loop until the
 * file watcher reacts. The last test checks that SessionSignals posts the change on its workspace.
 */
#include "platform/session/time_zone_watch.h"

#include "core/time/local_calendar.h"
#include "platform/session/session_signals.h"

#include "support/event_loop.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <QDBusConnection>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace quillory;
using quillory::testing::ensureCoreApplication;
using quillory::testing::spinUntil;
using quillory::testing::TempFolder;

namespace {

namespace fs = std::filesystem;

// Truncates and replaces the file's contents.
void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Points `link` at `target` as timedated does: a new link under another name, renamed over it.
void pointAt(const fs::path& link, const fs::path& target) {
    // A new link made in the same folder and renamed over the old one replaces it in a single
    // step. A leftover from an earlier failed call would make create_symlink throw.
    const fs::path fresh = link.parent_path() / ".localtime.new";
    fs::create_symlink(target, fresh);
    fs::rename(fresh, link);
}

// /etc as these tests keep it: zone files and the link that names one of them.
class ZoneFolder {
public:
    // Each zone file's text differs, and New York's also differs in length. The link starts out
    // leading to Berlin.
    ZoneFolder() {
        write(berlin(), "TZif Berlin");
        write(newYork(), "TZif New York, a longer file");
        write(tokyo(), "TZif Tokyo");
        fs::create_symlink(berlin(), link());
    }
    fs::path link() const { return folder_.path() / "localtime"; }
    fs::path berlin() const { return folder_.path() / "Berlin"; }
    fs::path newYork() const { return folder_.path() / "New_York"; }
    fs::path tokyo() const { return folder_.path() / "Tokyo"; }
    fs::path other(const char* name) const { return folder_.path() / name; }

private:
    TempFolder folder_;
};

struct WatchCase {
    const char* name;
    std::function<void(const ZoneFolder&)> change;
    bool changesZone;
};

// Each case gets its own folder and watch, and calls check() directly so the result does not
// depend on file-watcher timing. The second check must not report the same change again.
TEST(TimeZoneWatch, ToldWhenTheLinkLeadsToAnotherZoneOrItsZoneIsRewritten) {
    ensureCoreApplication();
    const WatchCase cases[] = {
        {"the link replaced by one to another zone", [](const ZoneFolder& f) { pointAt(f.link(), f.newYork()); }, true},
        {"the link removed and made again (ln -sf)",
         [](const ZoneFolder& f) {
             fs::remove(f.link());
             fs::create_symlink(f.newYork(), f.link());
         },
         true},
        {"the zone file the link leads to rewritten", [](const ZoneFolder& f) { write(f.berlin(), "TZif Berlin 2026"); }, true},
        {"the link replaced by one to the same zone", [](const ZoneFolder& f) { pointAt(f.link(), f.berlin()); }, false},
        {"another file of the folder written", [](const ZoneFolder& f) { write(f.other("resolv.conf"), "nameserver ::1"); }, false},
        {"a zone file the link does not lead to rewritten", [](const ZoneFolder& f) { write(f.newYork(), "TZif"); }, false},
        {"the link removed", [](const ZoneFolder& f) { fs::remove(f.link()); }, false},
    };
    for (const WatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ZoneFolder folder;
        TimeZoneWatch watch(folder.link());
        int told = 0;
        QObject::connect(&watch, &TimeZoneWatch::changed, [&told] { ++told; });
        c.change(folder);
        watch.check();
        EXPECT_EQ(told, c.changesZone ? 1 : 0);
        watch.check();
        EXPECT_EQ(told, c.changesZone ? 1 : 0) << "a change is told once";
    }
}

// Spins the loop instead of calling check(), so the watcher must fire on its own. After the first
// relink, New York is the watched file, so rewriting it counts as the second change; relinking to
// Tokyo counts as the third.
TEST(TimeZoneWatch, WatchesTheLinkAndTheZoneFileItLeadsTo) {
    ensureCoreApplication();
    const ZoneFolder folder;
    TimeZoneWatch watch(folder.link());
    int told = 0;
    QObject::connect(&watch, &TimeZoneWatch::changed, [&told] { ++told; });
    pointAt(folder.link(), folder.newYork());
    ASSERT_TRUE(spinUntil([&] { return told == 1; }));
    write(folder.newYork(), "TZif New York 2026");
    ASSERT_TRUE(spinUntil([&] { return told == 2; })) << "the file the link leads to now is watched";
    fs::remove(folder.link());
    fs::create_symlink(folder.tokyo(), folder.link());
    ASSERT_TRUE(spinUntil([&] { return told == 3; }));
}

// Here the local-time path is a plain copy rather than a link; each rewrite in place must be
// noticed.
TEST(TimeZoneWatch, ACopiedZoneRewrittenInPlaceIsTold) {
    ensureCoreApplication();
    const ZoneFolder folder;
    fs::remove(folder.link());
    fs::copy_file(folder.berlin(), folder.link());
    TimeZoneWatch watch(folder.link());
    int told = 0;
    QObject::connect(&watch, &TimeZoneWatch::changed, [&told] { ++told; });
    write(folder.link(), "TZif New York, written over the copy");
    ASSERT_TRUE(spinUntil([&] { return told == 1; }));
    write(folder.link(), "TZif Tokyo");
    ASSERT_TRUE(spinUntil([&] { return told == 2; })) << "the file is still watched after a change";
}

TEST(TimeZoneWatch, TheSessionLayerPostsTheChangeOnTheWorkspaceCentre) {
    ensureCoreApplication();
    const ZoneFolder folder;
    SessionSignals::Options options;
    options.zoneFile = folder.link();
    // Both connections are constructed from an empty name, so only the zone watch, pointed at this
    // folder through the option, is tested.
    SessionSignals session(QDBusConnection(QString()), QDBusConnection(QString()), options);
    int posted = 0;
    const auto token = session.workspace()->addObserver(std::string(timeZoneChangedNotification),
                                                        [&posted](const std::string&) { ++posted; });
    pointAt(folder.link(), folder.newYork());
    EXPECT_TRUE(spinUntil([&] { return posted == 1; }));
    session.workspace()->removeObserver(token);
}

}  // namespace
