// Whether the focused object of the window in front is a password field, read over the
// accessibility bus on the thread of the bus.
#pragma once

#include "core/capture/password_field_source.h"
#include "platform/accessibility/bus_walk.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillory::accessibility {

class FocusEvents;

struct FocusRequest {
    enum class Kind {
        question,  // the whole question about the window in front
        again,     // only the latest focus of the bus, as the focus events left it
        sweep,     // as listening begins: what has the focus in the active window stands for the
                   // latest focus until an event tells (FocusEvents::seed)
    };
    WalkTerms terms;
    FrontWindow front;
    Kind kind = Kind::question;
    // Called at most once, on the walk's thread; a sweep answers nothing.
    std::function<void(PasswordFocus)> answer;
    // What the applications said of their focus; read on the walk's thread.
    FocusEvents* events = nullptr;
};

// What the process table tells of a window whose application is not on the bus with a window:
// `elsewhere` when the window's process (or, for a window that names none, every process of
// this user called by its application's names) could never show itself on the bus (a
// terminal); `absent` or `absentUntilTyping` when one could but is not there; `unknown` when
// one cannot be read; `unnamed` when a window that names no process has none found for it.
PasswordFocus answerOfProcesses(const FrontWindow& front);

// Keeps the focus as a screen reader does, asking two things at once:
// - the object that last took the focus anywhere on the bus (focus_events.h), while it still
//   says it has it and its window says it is the active one. Whatever process shows it, a
//   password field there is the answer. Any other object that truly holds the focus means there
//   is none only when its window is the window in front: the window's application belongs to
//   the front window's process, or the window bears its title where that cannot be told by the
//   process (a window that names no process of this user, a sandbox's number for one) or where
//   the application's process may show what the front process holds (a web engine's page
//   process, a sandbox's proxy to the bus: mayShowFor). A title never stands against a known,
//   different process: another application's window may go on saying it is active after the
//   switch, whatever its title, and its focus then tells nothing.
// - every application the process shows on the bus, or, for a window that names no process,
//   the applications whose active window bears its title. Each searches itself in one call
//   where it can (the Collection interface of GTK 3, Firefox, Chromium and LibreOffice); else
//   its object named by its last focus event is read, when that still has the focus; else its
//   objects are walked level by level, from its windows down, to the object that has the focus.
//   An application without windows tells nothing.
// Only one object holds the focus, however many a window has. But some say they have it where
// something else may: Qt's current page tab and the current item of a view, and a container
// that holds content plugged in from another process (GTK's socket). Those tell nothing by
// themselves (see Source), and an object found by walking counts only when its window is the
// active one.
// Where no object of an application tells, the focus may be in plugged content: what the focus
// events of any connection last named in an active window tells (anything but a password field
// only in the window in front, as above). Where nothing named there has it either, the pages a
// web engine shows from a process of its own are asked themselves, as listening begins: one
// that took the focus as it loaded may have said nothing of it. Nothing found there is
// `unfocused`. A text field whose characters are hidden counts as a password field. A part that
// could not see all it had to (a call failed or timed out, or a walk stopped at its bounds of
// objects, children or depth) has not found the focus either: its answer is `unknown`, never
// `elsewhere`.
//
// An object around the focus (a page, a frame) that says it has the focus while nothing inside
// it does is the focus only where its application was heard taking it there (announced,
// focus_events.h). An application that shows itself on the bus only after its focus was set
// says so of its page and nothing of the field inside that has it (Firefox opened before the
// desktop's support was on, joining once typed into); whenever it joined, before or after
// listening began or a question was asked, what it says then is `untold` until the focus moves.
//
// A process with no application on the bus that has windows is `elsewhere` when it cannot show
// itself on the bus (a terminal); `absent` or `absentUntilTyping` when it could but is not
// there; `unknown` when its process cannot be read. A window that names no process is looked up
// among the processes of this user by its application's names: `unnamed` when none is found.
class FocusWalk : public BusWalk {
    Q_OBJECT

public:
    FocusWalk(QDBusConnection bus, FocusRequest request, Applications& applications, QObject* parent = nullptr);

private:
    // What a focused object turned out to be.
    enum class Seen {
        nothing,       // it does not say it has the focus (any more), or it is gone
        password,
        plainField,
        other,         // any other object that holds the focus
        inconclusive,  // it says it has the focus, but something else may have it
        around,        // it says it has the focus, and may hold it for an object inside it
        unknown,
    };
    // Where an object that says it has the focus was found: walked to, named by its
    // application's focus events (the latest of the bus among them), or found by the
    // application's own search. Qt, which cannot search itself, says so of its current tab and
    // the current item of a view too; only what it names in its events is read as its focus, and
    // never a tab.
    // A page a web engine shows from a process of its own (WebKitGTK) says so of every object
    // around the focus as well: walked to in it, only a field tells.
    // A browser names its window before the object inside that takes the focus: a latest focus
    // around the focus settles nothing by itself, and the application's search looks inside it.
    enum class Source { walked, announced, latest, searched, page };
    // What one application tells.
    enum class Told { windowless, elsewhere, password, unknown, unfocused, untold };
    // How a focused object was met: in the windows of an application found for the window in
    // front, or anywhere on the bus (the latest focus, what a connection announced, a page of a
    // web engine).
    enum class Met { inFrontApplication, onTheBus };
    struct Finding {
        Told told;
        // The object that has the focus, where one was found.
        std::optional<Node> node = std::nullopt;
    };
    using SeenThen = std::function<void(Seen)>;
    using FoundThen = std::function<void(Finding)>;
    struct Walk;

    bool listsApplications() const override;
    void began() override;
    void listed(const std::vector<Node>& applications) override;
    void listFailed() override;
    void found(const std::vector<Node>& applications) override;
    void missing(bool late) override;
    void answer(PasswordFocus focus);
    // Whether what the latest focus turned out to be answers the question by itself.
    static bool settles(Seen seen);
    void decideWhenReady();
    PasswordFocus decide() const;

    // The latest focus of the whole bus, when its window is the active one.
    void readLatest();
    // Whether the window of `node` is the active one (none when that could not be read), and
    // the window, where one was reached.
    using WindowThen = std::function<void(std::optional<bool> active, const Node& window)>;
    void readActiveWindow(const Node& node, int depth, WindowThen then);
    // What a focused object that says it is `seen` tells of the window in front: `seen`, else
    // `nothing`, or `unknown` where that cannot be read. The one place that decides it.
    void readTelling(const Node& node, Seen seen, Met met, SeenThen then);
    static Finding findingOf(Seen seen, const Node& node);
    // Whether `window` is the window in front (none when that cannot be read): its application's
    // connection belongs to the front window's process, or it bears the front window's title
    // where the front window names no process of this user, or the connection's process may
    // show what the front process holds (mayShowFor).
    void readInFront(const Node& window, std::function<void(std::optional<bool>)> then);
    // Whether `window` bears the front window's title (none when its name cannot be read).
    void readTitle(const Node& window, std::function<void(std::optional<bool>)> then);
    // The applications that show a window that is active (and bears the front window's title).
    void findActive(const std::vector<Node>& applications, std::function<void(std::vector<Node>, bool failed)> then);
    void sweep(const std::vector<Node>& applications);
    // The findings of `parts` parts as one, told once the last has come: a password field found
    // in any, else `unknown` where a part could not see all it had to and `tellFailures`, else
    // the first object found with the focus, else `untold` where a part could not tell, else
    // `unfocused`.
    static FoundThen gathered(std::size_t parts, FoundThen then, bool tellFailures = false);
    // Whether a part that could not see all it had to leaves the whole unknown.
    bool failuresTell() const;
    // The focused field of each page a web engine shows from a process of its own (plugged into
    // a window, not listed by the registry), when its window is the active one: as listening
    // begins, and when a question finds no object with the focus in the window in front.
    void sweepPages(const std::vector<Node>& applications, FoundThen then);
    void sweepPage(const Node& root, FoundThen then);

    void search(const Node& application, FoundThen then);
    void searchItself(const Node& application, const std::vector<Node>& windows, FoundThen then);
    void readSearched(const Node& node, int depth, FoundThen then);
    // Content of other processes plugged into the active window, as their focus events name it.
    void readPlugged(FoundThen then);
    void readHinted(const Node& application, const std::vector<Node>& windows, FoundThen then);
    // An object its application vouches for: what it tells, else `otherwise` (or `around` where
    // the focus may be inside it).
    void readVouched(const Node& node, Source source, FoundThen then, std::function<void()> otherwise,
                     std::function<void()> around = {});

    void walk(std::vector<Node> windows, FoundThen then, Source source = Source::walked);
    void visitLevel(const std::shared_ptr<Walk>& walk, std::vector<Node> nodes);
    void visitChildren(const std::shared_ptr<Walk>& walk, std::size_t index, const Node& node);
    void levelCallDone(const std::shared_ptr<Walk>& walk);
    // The children to visit, at most the bound of children: more mark the walk incomplete.
    std::vector<Node> childrenIn(Walk& walk, const QList<AccessibleReference>& references, const QString& parentService);

    // An object that may have the focus, read: `nothing` when it no longer says so.
    void readObject(const Node& node, Source source, SeenThen then);
    // An object that says it has the focus.
    void readFocused(const Node& node, Source source, SeenThen then);
    // A focused text field: a password field too when it hides its characters.
    void readShownText(const Node& node, SeenThen then);

    FocusRequest request_;
    std::uint64_t heardAtStart_ = 0;
    std::optional<Seen> latest_;
    // The applications to search once the latest focus is read.
    std::optional<std::vector<Node>> waiting_;
    // By application searched, once they are known.
    std::optional<std::vector<std::optional<Told>>> told_;
    // Every application the registry listed, and whether their pages were asked.
    std::vector<Node> listed_;
    bool pagesAsked_ = false;
    bool listFailed_ = false;
    bool activeUnknown_ = false;
};

}  // namespace quillory::accessibility
