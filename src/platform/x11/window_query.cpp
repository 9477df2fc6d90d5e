#include "platform/x11/window_query.h"

#include <unistd.h>

#include <algorithm>

namespace quillory::x11 {

namespace {

struct Cookies {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t state, type, pid, wmClass, gtkId, kdeFile, extents, netName, wmName,
        machine;
};

const std::string& hostName() {
    static const std::string name = [] {
        char buffer[256] = {};
        if (gethostname(buffer, sizeof buffer - 1) != 0) return std::string();
        return std::string(buffer);
    }();
    return name;
}

}  // namespace

bool isOurs(std::int32_t pid, const std::string& clientMachine) {
    return pid != 0 && pid == std::int32_t(getpid()) && (clientMachine.empty() || clientMachine == hostName());
}

std::vector<WindowFacts> describeWindows(const Connection& connection, const std::vector<xcb_window_t>& windows) {
    xcb_connection_t* c = connection.get();
    const Atoms& atoms = connection.atoms();
    std::vector<Cookies> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows) {
        cookies.push_back({
            xcb_get_window_attributes(c, w),
            xcb_get_geometry(c, w),
            xcb_translate_coordinates(c, w, connection.root(), 0, 0),
            requestProperty(c, w, atoms.netWmState, 64),
            requestProperty(c, w, atoms.netWmWindowType, 64),
            requestProperty(c, w, atoms.netWmPid, 1),
            requestProperty(c, w, XCB_ATOM_WM_CLASS, 256),
            requestProperty(c, w, atoms.gtkApplicationId, 256),
            requestProperty(c, w, atoms.kdeNetWmDesktopFile, 256),
            requestProperty(c, w, atoms.netFrameExtents, 4),
            requestProperty(c, w, atoms.netWmName, 1024),
            requestProperty(c, w, XCB_ATOM_WM_NAME, 1024),
            requestProperty(c, w, atoms.wmClientMachine, 64),
        });
    }

    std::vector<WindowFacts> result;
    result.reserve(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Cookies& k = cookies[i];
        WindowFacts facts;
        facts.id = windows[i];
        // Every reply is collected, even of a window that vanished, so none is left queued.
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, k.attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, k.geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, k.origin, nullptr));
        auto property = [c](xcb_get_property_cookie_t cookie) {
            return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(c, cookie, nullptr));
        };
        auto state = property(k.state), type = property(k.type),
             pid = property(k.pid), wmClass = property(k.wmClass), gtkId = property(k.gtkId),
             kdeFile = property(k.kdeFile), extents = property(k.extents), netName = property(k.netName),
             wmName = property(k.wmName), machine = property(k.machine);

        facts.exists = attributes && geometry && origin;
        if (!facts.exists) {
            result.push_back(std::move(facts));
            continue;
        }
        facts.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        const auto states = cardinalsProperty(state.get());
        facts.hidden = std::find(states.begin(), states.end(), atoms.netWmStateHidden) != states.end();

        // Without a type a window is normal (or, when transient, a dialog): both are listed.
        const auto types = cardinalsProperty(type.get());
        facts.applicationType = types.empty();
        for (std::uint32_t t : types) {
            if (t == atoms.netWmWindowTypeNormal || t == atoms.netWmWindowTypeDialog ||
                t == atoms.netWmWindowTypeUtility) {
                facts.applicationType = true;
                break;
            }
        }
        if (attributes->override_redirect) facts.applicationType = false;

        const auto extent = cardinalsProperty(extents.get());  // left, right, top, bottom
        const std::int32_t left = extent.size() == 4 ? std::int32_t(extent[0]) : 0;
        const std::int32_t right = extent.size() == 4 ? std::int32_t(extent[1]) : 0;
        const std::int32_t top = extent.size() == 4 ? std::int32_t(extent[2]) : 0;
        const std::int32_t bottom = extent.size() == 4 ? std::int32_t(extent[3]) : 0;
        facts.frame = {origin->dst_x - left, origin->dst_y - top, geometry->width + left + right,
                       geometry->height + top + bottom};

        facts.title = stringProperty(netName.get(), atoms);
        if (facts.title.empty()) facts.title = stringProperty(wmName.get(), atoms);
        auto [instance, windowClass] = classProperty(wmClass.get());
        facts.hints = {stringProperty(gtkId.get(), atoms), stringProperty(kdeFile.get(), atoms), std::move(instance),
                       std::move(windowClass)};
        const auto pids = cardinalsProperty(pid.get());
        facts.pid = pids.empty() ? 0 : std::int32_t(pids[0]);
        facts.clientMachine = stringProperty(machine.get(), atoms);
        result.push_back(std::move(facts));
    }
    return result;
}

std::vector<xcb_window_t> clientStacking(const Connection& connection) {
    xcb_connection_t* c = connection.get();
    Reply<xcb_get_property_reply_t> stacking(xcb_get_property_reply(
        c, requestProperty(c, connection.root(), connection.atoms().netClientListStacking, 65536), nullptr));
    if (stacking && stacking->type == XCB_ATOM_WINDOW) {
        auto values = cardinalsProperty(stacking.get());
        return {values.begin(), values.end()};
    }
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, connection.root()), nullptr));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

std::optional<xcb_window_t> activeWindow(const Connection& connection) {
    xcb_connection_t* c = connection.get();
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, requestProperty(c, connection.root(), connection.atoms().netActiveWindow, 1), nullptr));
    const auto values = cardinalsProperty(reply.get());
    if (values.empty() || values[0] == XCB_WINDOW_NONE) return std::nullopt;
    return values[0];
}

ScreenWindow screenWindow(const WindowFacts& facts, AppIdentities& identities) {
    ScreenWindow window;
    window.id = facts.id;
    window.app = identities.identify(facts.hints);
    window.app.pid = facts.pid;
    window.app.ours = isOurs(facts.pid, facts.clientMachine);
    window.frame = facts.frame.screenRect();
    window.title = facts.title;
    return window;
}

}  // namespace quillory::x11
