// Whether the focused object of a process is a password field, read over the accessibility
// bus on the thread of the bus.
#pragma once

#include "core/capture/password_field_source.h"
#include "platform/accessibility/bus_walk.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace quillory::accessibility {

struct FocusRequest {
    WalkTerms terms;
    // Called at most once, on the walk's thread.
    std::function<void(PasswordFocus)> answer;
};

// Asks the application of the process for its focused password fields in one call where it
// can search itself (the Collection interface of GTK 3, Firefox, Chromium and LibreOffice);
// else walks its objects level by level, from its windows down, to the one that has the
// keyboard focus and reads its role. A call that times out makes the answer `unknown`.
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
    void levelCallDone();

    FocusRequest request_;
    std::size_t depth_ = 0;
    std::size_t visited_ = 0;
    std::vector<std::vector<Node>> childrenOf_;
    int levelCalls_ = 0;
    // A call of the walk through the levels timed out: not finding the focus tells nothing.
    bool late_ = false;
};

}  // namespace quillory::accessibility
