// Whether the focused object of a process is a password field, read over the accessibility
// bus on the thread of the bus.
#pragma once

#include "core/capture/password_field_source.h"
#include "platform/accessibility/bus_walk.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillory::accessibility {

class FocusEvents;

struct FocusRequest {
    WalkTerms terms;
    // Called at most once, on the walk's thread.
    std::function<void(PasswordFocus)> answer;
    // What the applications said of their focus; read on the walk's thread.
    FocusEvents* events = nullptr;
};

// Keeps the focus as a screen reader does, asking two things at once:
// - the object that last took the focus anywhere on the bus (focus_events.h), while it still
//   says it has it and its window is the active one. A password field there is the answer
//   whatever process shows it: a page plugged into a web view from WebKit's own process, or
//   an application in a sandbox whose window names a process the bus does not know.
// - every application the process shows on the bus. Each searches itself in one call where it
//   can (the Collection interface of GTK 3, Firefox, Chromium and LibreOffice); else its object
//   named by its last focus event is read, when that still has the focus and is a password or
//   text field; else its objects are walked level by level, from its windows down, to the
//   password or text field that has the focus. An application without windows tells nothing.
//   One that searches itself and finds no object at all with the focus may have handed it to
//   content of another process (a web view's page, which is not among its objects): what that
//   process's focus events last named tells, and nothing named is `unknown`.
// A text field whose characters are hidden counts as a password field. A part that could not
// see all it had to (a call timed out, or a walk stopped at its bounds of objects, children or
// depth) has not found the focus either: its answer is `unknown`, never `elsewhere`.
//
// A process with no application on the bus that has windows is `elsewhere` when the active
// window's focus is known to be no password field, or when the process cannot show itself on
// the bus (a terminal); `absent` when it could but is not there; `unknown` when its process
// cannot be read.
class FocusWalk : public BusWalk {
    Q_OBJECT

public:
    FocusWalk(QDBusConnection bus, FocusRequest request, Applications& applications, QObject* parent = nullptr);

private:
    // What a focused object turned out to be.
    enum class Seen { nothing, password, plainField, otherObject, unknown };
    // What one application of the process tells.
    enum class Told { windowless, elsewhere, password, unknown };
    using SeenThen = std::function<void(Seen)>;
    using ToldThen = std::function<void(Told)>;
    struct Walk;

    void began() override;
    void found(const std::vector<Node>& applications) override;
    void missing(bool late) override;
    void answer(PasswordFocus focus);
    void decideWhenReady();
    PasswordFocus decide() const;

    // The latest focus of the whole bus, when its window is the active one.
    void readLatest();
    void readActiveWindow(const Node& node, int depth, std::function<void(std::optional<bool>)> then);

    void search(const Node& application, ToldThen then);
    void searchItself(const Node& application, const std::vector<Node>& windows, ToldThen then);
    void readFocusedObject(const Node& application, ToldThen then);
    // Content of the process's own children plugged into its windows, as each shows it on the bus.
    void readEmbedded(ToldThen then);
    void readEmbeddedServices(const std::vector<QString>& services, ToldThen then);
    void readHinted(const Node& application, const std::vector<Node>& windows, ToldThen then);

    void walk(std::vector<Node> windows, ToldThen then);
    void visitLevel(const std::shared_ptr<Walk>& walk, std::vector<Node> nodes);
    void visitChildren(const std::shared_ptr<Walk>& walk, std::size_t index, const Node& node);
    void levelCallDone(const std::shared_ptr<Walk>& walk);
    // The children to visit, at most the bound of children: more mark the walk incomplete.
    std::vector<Node> childrenIn(Walk& walk, const QList<AccessibleReference>& references, const QString& parentService);

    // An object that may have the focus, read: `nothing` when it no longer says so.
    void readObject(const Node& node, SeenThen then);
    // An object that says it has the focus.
    void readFocused(const Node& node, SeenThen then);
    // A focused text field: a password field too when it hides its characters.
    void readShownText(const Node& node, SeenThen then);

    FocusRequest request_;
    std::optional<Seen> latest_;
    // By application of the process, once they are known.
    std::optional<std::vector<std::optional<Told>>> told_;
};

}  // namespace quillory::accessibility
