// Whether the focused object of a process is a password field, read over the accessibility
// bus on the thread of the bus.
#pragma once

#include "core/capture/password_field_source.h"
#include "platform/accessibility/bus_walk.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace quillory::accessibility {

class FocusEvents;

struct FocusRequest {
    WalkTerms terms;
    // Called at most once, on the walk's thread.
    std::function<void(PasswordFocus)> answer;
    // What the applications said of their focus, when known; read on the walk's thread.
    FocusEvents* events = nullptr;
};

// Asks the application of the process for its focused password fields in one call where it
// can search itself (the Collection interface of GTK 3, Firefox, Chromium and LibreOffice);
// else starts from the object its last focus event named, when that still has the focus and
// is a password or text field; else walks its objects level by level, from its windows down,
// to the password or text field
// that has the keyboard focus (a text field that hides its characters counts as a password
// field). A walk that did not see every object (a call timed out,
// or it stopped at its bounds of objects, children or depth) has not found the focus either:
// its answer is `unknown`, never `elsewhere`.
class FocusWalk : public BusWalk {
    Q_OBJECT

public:
    FocusWalk(QDBusConnection bus, FocusRequest request, Applications& applications, QObject* parent = nullptr);

private:
    void found(const Node& application) override;
    void missing(bool late) override;
    void answer(PasswordFocus focus);

    void search(const Node& application);
    void listWindows(const Node& application);
    void visitLevel(std::vector<Node> nodes);
    // The object the application's focus events name, checked.
    void readHinted(const Node& application, const Node& node);
    // An object that says it has the focus: `otherwise` when it tells nothing.
    void readFocused(const Node& node, std::function<void()> otherwise);
    // A focused text field: a password field too when it hides its characters.
    void readShownText(const Node& node);
    void visitChildren(std::size_t index, const Node& node);
    void levelCallDone();
    // The children to visit, at most the bound of children: more mark the walk incomplete.
    std::vector<Node> childrenIn(const QList<AccessibleReference>& references, const QString& parentService);
    void giveUp() { answer(incomplete_ ? PasswordFocus::unknown : PasswordFocus::elsewhere); }

    FocusRequest request_;
    std::size_t depth_ = 0;
    std::size_t visited_ = 0;
    std::vector<std::vector<Node>> childrenOf_;
    int levelCalls_ = 0;
    // Some object was not looked at (a call timed out, or a bound was reached): not finding
    // the focus tells nothing.
    bool incomplete_ = false;
};

}  // namespace quillory::accessibility
