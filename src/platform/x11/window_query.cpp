#include "platform/x11/window_query.h"

#include "core/capture/process_table.h"

#include <unistd.h>
#include <xcb/res.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>

namespace quillory::x11 {

namespace {

struct Cookies {
    std::optional<xcb_res_query_client_ids_cookie_t> client;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t state, type, transientFor, pid, wmClass, gtkId, kdeFile, extents, netName, wmName,
        machine;
};

// This machine's name as last read; see namesThisMachine().
std::mutex hostNameMutex;
std::string hostNameRead;

std::string currentHostName() {
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) return std::string();
    return std::string(buffer);
}

Reply<xcb_get_property_reply_t> propertyReply(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(c, cookie, nullptr));
}

// The process of the client that made a window, when it is local and the server knows it.
std::optional<std::int32_t> clientProcess(xcb_connection_t* c, xcb_res_query_client_ids_cookie_t cookie) {
    Reply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(c, cookie, nullptr));
    if (!reply) return std::nullopt;
    for (auto id = xcb_res_query_client_ids_ids_iterator(reply.get()); id.rem; xcb_res_client_id_value_next(&id)) {
        if ((id.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0 || id.data->length != 4) continue;
        const std::uint32_t pid = *xcb_res_client_id_value_value(id.data);
        if (pid > 0 && pid <= std::uint32_t(std::numeric_limits<std::int32_t>::max())) return std::int32_t(pid);
    }
    return std::nullopt;
}

// The kind a window names first that this layer knows; none when it names none it knows.
std::optional<WindowKind> kindOf(const std::vector<std::uint32_t>& types, const Atoms& atoms) {
    const std::pair<xcb_atom_t, WindowKind> known[] = {
        {atoms.netWmWindowTypeNormal, WindowKind::normal},
        {atoms.netWmWindowTypeDialog, WindowKind::dialog},
        {atoms.netWmWindowTypeUtility, WindowKind::utility},
        {atoms.netWmWindowTypeMenu, WindowKind::menu},
        {atoms.netWmWindowTypeDropdownMenu, WindowKind::menu},
        {atoms.netWmWindowTypePopupMenu, WindowKind::menu},
        {atoms.netWmWindowTypeCombo, WindowKind::menu},
        {atoms.netWmWindowTypeTooltip, WindowKind::tooltip},
        {atoms.netWmWindowTypeSplash, WindowKind::splash},
        {atoms.netWmWindowTypeNotification, WindowKind::notification},
        {atoms.netWmWindowTypeDock, WindowKind::dock},
        {atoms.netWmWindowTypeDesktop, WindowKind::desktop},
        {atoms.netWmWindowTypeToolbar, WindowKind::other},
        {atoms.netWmWindowTypeDnd, WindowKind::other},
    };
    // The list is in order of preference: the first type this layer knows decides.
    for (std::uint32_t type : types) {
        for (const auto& [atom, kind] : known)
            if (atom != XCB_ATOM_NONE && atom == type) return kind;
    }
    return std::nullopt;
}

// The number the process behind `pid` has in its own PID namespace, the last of its NSpid.
std::optional<std::int32_t> innermostNumber(std::int32_t pid) {
    const std::optional<std::string> status = processFile(pid, "status");
    if (!status) return std::nullopt;
    std::istringstream lines(*status);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.starts_with("NSpid:")) continue;
        std::istringstream numbers(line.substr(6));
        std::int32_t number = 0;
        std::optional<std::int32_t> last;
        while (numbers >> number) last = number;
        return last;
    }
    return std::nullopt;
}

// When process `pid` started, in clock ticks since boot (field 22 of its stat): with the pid it
// tells one process from a later one that took its number. Empty when it cannot be read.
std::string startTime(std::int32_t pid) {
    const std::optional<std::string> stat = processFile(pid, "stat");
    if (!stat) return {};
    // The command's name, in parentheses, may hold spaces and parentheses itself.
    const std::size_t close = stat->rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(stat->substr(close + 1));
    std::string field;
    for (int index = 3; index <= 22 && fields >> field; ++index)
        if (index == 22) return field;
    return {};
}

}  // namespace

bool isOurs(std::int32_t pid, const std::string& clientMachine) {
    return pid != 0 && pid == std::int32_t(getpid()) && (clientMachine.empty() || namesThisMachine(clientMachine));
}

bool namesThisMachine(const std::string& machine) {
    std::lock_guard lock(hostNameMutex);
    if (!hostNameRead.empty() && machine == hostNameRead) return true;
    hostNameRead = currentHostName();
    return !hostNameRead.empty() && machine == hostNameRead;
}

std::optional<bool> carriesOtherClients(std::int32_t pid) {
    // Reading a large program's map of memory takes a moment: the answer is kept per process.
    static std::mutex mutex;
    static std::unordered_map<std::int32_t, std::pair<std::string, bool>> known;
    const std::string started = startTime(pid);
    if (started.empty()) return std::nullopt;
    {
        std::lock_guard lock(mutex);
        const auto found = known.find(pid);
        if (found != known.end() && found->second.first == started) return found->second.second;
    }
    const std::optional<std::string> maps = processFile(pid, "maps");
    if (!maps || maps->empty()) return std::nullopt;
    // Every X toolkit reaches the server through Xlib or XCB; a program that holds an X
    // connection without either relays the bytes of another program's.
    const bool relays = maps->find("/libxcb.so") == std::string::npos && maps->find("/libX11.so") == std::string::npos;
    std::lock_guard lock(mutex);
    // Processes come and go: what is kept stays small.
    if (known.size() >= 512) known.clear();
    known[pid] = {started, relays};
    return relays;
}

WindowProcess processOf(std::int32_t named, std::optional<std::int32_t> client, bool serverNamesClients,
                        const std::string& machine) {
    constexpr WindowProcess elsewhere{0, WindowOrigin::elsewhere}, unknown{0, WindowOrigin::unknown};
    if (!client) {
        // A server that names its clients' processes knows none for one that reached it over the
        // network. One that names none leaves only what the window says.
        if (serverNamesClients) return elsewhere;
        if (!machine.empty() && !namesThisMachine(machine)) return elsewhere;
        return {named, WindowOrigin::here};
    }
    const std::optional<bool> relays = carriesOtherClients(*client);
    if (!relays) return unknown;
    // The local ssh of ssh -X, or another forwarder: the program is elsewhere, whatever its
    // window names (a machine of the same name, a number that is some process here, or nothing).
    if (*relays) return elsewhere;
    // A sandbox's program names itself by its number in its own PID namespace.
    const bool confirmed = named != 0 && (*client == named || innermostNumber(*client) == named);
    // A window that names another machine is of that machine, unless its client confirms the
    // number it names (this machine was renamed since the program started).
    if (!machine.empty() && !namesThisMachine(machine)) return confirmed ? WindowProcess{*client} : elsewhere;
    if (named == 0 || confirmed) return {*client, WindowOrigin::here};
    return unknown;
}

std::vector<WindowFacts> describeWindows(const Connection& connection, const std::vector<xcb_window_t>& windows) {
    xcb_connection_t* c = connection.get();
    const Atoms& atoms = connection.atoms();
    std::vector<Cookies> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows) {
        xcb_res_client_id_spec_t owner{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        cookies.push_back({
            connection.namesClientProcesses() ? std::optional(xcb_res_query_client_ids(c, 1, &owner)) : std::nullopt,
            xcb_get_window_attributes(c, w),
            xcb_get_geometry(c, w),
            xcb_translate_coordinates(c, w, connection.root(), 0, 0),
            requestProperty(c, w, atoms.netWmState, 64),
            requestProperty(c, w, atoms.netWmWindowType, 64),
            requestProperty(c, w, XCB_ATOM_WM_TRANSIENT_FOR, 1),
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
        const std::optional<std::int32_t> clientPid = k.client ? clientProcess(c, *k.client) : std::nullopt;
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, k.attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, k.geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, k.origin, nullptr));
        auto state = propertyReply(c, k.state), type = propertyReply(c, k.type),
             transientFor = propertyReply(c, k.transientFor), pid = propertyReply(c, k.pid),
             wmClass = propertyReply(c, k.wmClass), gtkId = propertyReply(c, k.gtkId),
             kdeFile = propertyReply(c, k.kdeFile), extents = propertyReply(c, k.extents),
             netName = propertyReply(c, k.netName), wmName = propertyReply(c, k.wmName),
             machine = propertyReply(c, k.machine);

        facts.exists = attributes && geometry && origin;
        if (!facts.exists) {
            result.push_back(std::move(facts));
            continue;
        }
        facts.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        facts.overrideRedirect = attributes->override_redirect != 0;
        const auto states = cardinalsProperty(state.get());
        facts.hidden = std::find(states.begin(), states.end(), atoms.netWmStateHidden) != states.end();

        // Without a known type a managed window is normal, or a dialog when it is transient
        // for another; an unmanaged one is some pop-up of its application.
        const bool transient = !cardinalsProperty(transientFor.get()).empty();
        facts.kind = kindOf(cardinalsProperty(type.get()), atoms)
                         .value_or(facts.overrideRedirect ? WindowKind::other
                                                          : transient ? WindowKind::dialog : WindowKind::normal);

        const auto extent = facts.overrideRedirect ? std::vector<std::uint32_t>{} : cardinalsProperty(extents.get());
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
        facts.clientMachine = stringProperty(machine.get(), atoms);
        const WindowProcess process = processOf(pids.empty() ? 0 : std::int32_t(pids[0]), clientPid,
                                                connection.namesClientProcesses(), facts.clientMachine);
        facts.pid = process.pid;
        facts.origin = process.origin;
        result.push_back(std::move(facts));
    }
    return result;
}

std::vector<TopLevel> viewableTopLevels(const Connection& connection, PixelRect& root) {
    xcb_connection_t* c = connection.get();
    const xcb_atom_t wmState = connection.atoms().wmState;
    const auto rootGeometry = xcb_get_geometry(c, connection.root());
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, connection.root()), nullptr));
    Reply<xcb_get_geometry_reply_t> rootReply(xcb_get_geometry_reply(c, rootGeometry, nullptr));
    root = rootReply ? PixelRect{0, 0, rootReply->width, rootReply->height} : PixelRect{};
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const std::size_t count = std::size_t(xcb_query_tree_children_length(tree.get()));

    struct Asked {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_get_property_cookie_t state;
    };
    std::vector<Asked> asked;
    asked.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        asked.push_back({xcb_get_window_attributes(c, children[i]), xcb_get_geometry(c, children[i]),
                         requestProperty(c, children[i], wmState, 2)});
    std::vector<TopLevel> tops;
    // Frames whose client is still to be found, by their place in `tops`.
    std::vector<std::pair<std::size_t, xcb_window_t>> searching;
    for (std::size_t i = 0; i < count; ++i) {
        Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c, asked[i].attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, asked[i].geometry, nullptr));
        auto state = propertyReply(c, asked[i].state);
        if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        TopLevel top{children[i], XCB_WINDOW_NONE,
                     {g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width}};
        if (a->override_redirect || (state && state->type == wmState)) top.client = children[i];
        else searching.emplace_back(tops.size(), children[i]);
        tops.push_back(top);
    }

    // The client inside a frame is the window that carries WM_STATE, a level or two down
    // (the window manager may wrap it in more than one window). One batch per level.
    for (int level = 0; level < 4 && !searching.empty(); ++level) {
        std::vector<xcb_query_tree_cookie_t> trees;
        for (const auto& [at, window] : searching) trees.push_back(xcb_query_tree(c, window));
        std::vector<std::pair<std::size_t, std::vector<xcb_window_t>>> levelChildren;
        for (std::size_t i = 0; i < searching.size(); ++i) {
            Reply<xcb_query_tree_reply_t> inner(xcb_query_tree_reply(c, trees[i], nullptr));
            if (!inner) continue;
            const xcb_window_t* first = xcb_query_tree_children(inner.get());
            levelChildren.emplace_back(searching[i].first,
                                       std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(inner.get())));
        }
        std::vector<std::vector<xcb_get_property_cookie_t>> states;
        for (const auto& [at, windows] : levelChildren) {
            states.emplace_back();
            for (xcb_window_t w : windows) states.back().push_back(requestProperty(c, w, wmState, 2));
        }
        searching.clear();
        for (std::size_t i = 0; i < levelChildren.size(); ++i) {
            const auto& [at, windows] = levelChildren[i];
            for (std::size_t j = 0; j < windows.size(); ++j) {
                auto state = propertyReply(c, states[i][j]);
                // The topmost such child, should a frame hold more than one.
                if (state && state->type == wmState) tops[at].client = windows[j];
            }
            if (tops[at].client == XCB_WINDOW_NONE)
                for (xcb_window_t w : windows) searching.emplace_back(at, w);
        }
    }
    // Nothing inside carries WM_STATE: no window manager runs, and the window is its own
    // client.
    for (TopLevel& top : tops)
        if (top.client == XCB_WINDOW_NONE) top.client = top.id;
    return tops;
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
    window.app.remote = facts.origin == WindowOrigin::elsewhere;
    window.app.processUnknown = facts.origin == WindowOrigin::unknown;
    window.frame = facts.frame.screenRect();
    window.title = facts.title;
    window.kind = facts.kind;
    window.managed = !facts.overrideRedirect;
    return window;
}

OnScreen readOnScreen(const Connection& connection) {
    OnScreen state;
    state.tops = viewableTopLevels(connection, state.root);
    std::vector<xcb_window_t> clients;
    for (const TopLevel& top : state.tops) clients.push_back(top.client);
    state.clients = describeWindows(connection, clients);
    return state;
}

std::vector<ScreenWindow> frontToBack(const OnScreen& state, AppIdentities& identities) {
    std::vector<ScreenWindow> result;
    for (auto it = state.clients.rbegin(); it != state.clients.rend(); ++it)
        if (it->onScreen() && RectRegion::intersection(it->frame, state.root)) result.push_back(screenWindow(*it, identities));
    return result;
}

}  // namespace quillory::x11
