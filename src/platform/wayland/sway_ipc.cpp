#include "platform/wayland/sway_ipc.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <optional>
#include <utility>

namespace quillory::wayland {

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr std::string_view magic = "i3-ipc";
constexpr std::size_t headerSize = 14;  // the magic, then length and type in native order
constexpr std::uint32_t getTree = 4;
constexpr auto answerWithin = std::chrono::seconds(5);
// Far above any real tree (a few kilobytes a window): a length beyond it is no reply.
constexpr std::uint32_t largestReply = 64u << 20;

const char* const unreachable = "Sway's window list cannot be reached.";
const char* const unreadable = "Sway's window list could not be read.";

// Waits until `fd` can take or give bytes, until `deadline`.
void waitReady(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) throw ScreenError(unreadable);
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, int(left));
        if (n > 0) return;
        if (n < 0 && errno != EINTR) throw ScreenError(unreadable);
    }
}

void sendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        waitReady(fd, POLLOUT, deadline);
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (sent <= 0) throw ScreenError(unreadable);
        bytes.remove_prefix(std::size_t(sent));
    }
}

void receiveAll(int fd, char* into, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        waitReady(fd, POLLIN, deadline);
        const ssize_t got = recv(fd, into, size, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) throw ScreenError(unreadable);
        into += got;
        size -= std::size_t(got);
    }
}

std::string textOf(const json& node, const char* key) {
    const auto it = node.find(key);
    return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

ScreenRect rectOf(const json& rect) {
    return {rect.at("x").get<double>(), rect.at("y").get<double>(), rect.at("width").get<double>(),
            rect.at("height").get<double>()};
}

ScreenRect unite(const ScreenRect& a, const ScreenRect& b) {
    if (a.width <= 0 || a.height <= 0) return b;
    if (b.width <= 0 || b.height <= 0) return a;
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

const json* childrenOf(const json& node, const char* key) {
    const auto list = node.find(key);
    if (list == node.end()) return nullptr;
    if (!list->is_array()) throw ScreenError(unreadable);
    return &*list;
}

// Whether a view at or below `node` is shown.
bool shows(const json& node) {
    if (!node.is_object()) throw ScreenError(unreadable);
    if (node.contains("shell") && node.at("visible").get<bool>()) return true;
    for (const char* key : {"nodes", "floating_nodes"})
        if (const json* list = childrenOf(node, key))
            for (const json& child : *list)
                if (shows(child)) return true;
    return false;
}

// What a node's place in the tree tells of it, handed down from its parent.
struct Around {
    std::string output;
    std::string workspace;
    // The parent's box with its own title bar, which the tree's "rect" leaves out: title bars
    // ("deco_rect") are given relative to it.
    ScreenRect parentBox;
    std::string parentLayout;
    std::size_t siblings = 0;  // the tiled children of the parent
    bool parentShows = false;
    std::vector<ScreenRect> titles;  // of the containers around, where shown
};

CompositorView viewOf(const json& node, const Around& around, const std::optional<ScreenRect>& title) {
    CompositorView view;
    view.id = node.at("id").get<std::uint64_t>();
    view.title = textOf(node, "name");
    view.appId = textOf(node, "app_id");
    // XWayland windows have no application id; the toplevel protocol carries their class.
    if (const auto properties = node.find("window_properties"); view.appId.empty() && properties != node.end())
        view.appId = textOf(*properties, "class");
    if (const auto pid = node.find("pid"); pid != node.end()) view.pid = pid->get<std::int32_t>();
    if (const auto window = node.find("window");
        textOf(node, "shell") == "xwayland" && window != node.end() && window->is_number_unsigned())
        view.xwindow = window->get<std::uint32_t>();
    view.frame = rectOf(node.at("rect"));
    view.visible = node.at("visible").get<bool>();
    view.focused = node.value("focused", false);
    view.output = around.output;
    view.workspace = around.workspace;
    view.titles = around.titles;
    if (title) {
        view.titles.push_back(*title);
        if (view.visible) view.frame = unite(view.frame, *title);
    }
    return view;
}

void collect(const json& node, const Around& around, bool floating, std::vector<CompositorView>& views) {
    if (!node.is_object()) throw ScreenError(unreadable);
    const std::string type = textOf(node, "type");
    Around inside = around;
    if (type == "output") inside.output = textOf(node, "name");
    if (type == "workspace") inside.workspace = textOf(node, "name");

    // The tree's rect leaves out a container's title bar, and in a stacked container the title
    // bars of all its siblings above it.
    ScreenRect box;
    if (const auto rect = node.find("rect"); rect != node.end()) box = rectOf(*rect);
    const bool stackedIn = around.parentLayout == "stacked" && !floating;
    std::optional<ScreenRect> title;
    if (const auto deco = node.find("deco_rect"); deco != node.end() && (type == "con" || type == "floating_con")) {
        const ScreenRect bar = rectOf(*deco);
        const double above = bar.height * double(stackedIn ? around.siblings : 1);
        box.y -= above;
        box.height += above;
        // A tab or stacked title shows while its container does; a title bar while its window does.
        const bool inTabs = !floating && (around.parentLayout == "tabbed" || around.parentLayout == "stacked");
        if (bar.width > 0 && bar.height > 0 && (inTabs ? around.parentShows : shows(node)))
            title = ScreenRect{around.parentBox.x + bar.x, around.parentBox.y + bar.y, bar.width, bar.height};
    }
    // Only views have a shell.
    if (node.contains("shell")) views.push_back(viewOf(node, inside, title));

    if (title) inside.titles.push_back(*title);
    inside.parentBox = box;
    inside.parentLayout = textOf(node, "layout");
    const json* tiled = childrenOf(node, "nodes");
    inside.siblings = tiled ? tiled->size() : 0;
    inside.parentShows = (tiled || childrenOf(node, "floating_nodes")) && shows(node);
    for (const char* key : {"nodes", "floating_nodes"})
        if (const json* list = childrenOf(node, key))
            for (const json& child : *list) collect(child, inside, std::string_view(key) == "floating_nodes", views);
}

}  // namespace

std::vector<CompositorView> parseSwayTree(std::string_view reply) {
    try {
        const json tree = json::parse(reply);
        if (textOf(tree, "type") != "root") throw ScreenError(unreadable);
        std::vector<CompositorView> views;
        collect(tree, {}, false, views);
        return views;
    } catch (const json::exception&) {
        throw ScreenError(unreadable);
    }
}

SwayIpc::SwayIpc(std::string socketPath) : path_(std::move(socketPath)) {}

SwayIpc::~SwayIpc() = default;

void SwayIpc::connect() {
    if (fd_) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.empty() || path_.size() >= sizeof address.sun_path) throw ScreenError(unreachable);
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw ScreenError(unreachable);
    fd_ = std::move(fd);
}

std::string SwayIpc::request(std::uint32_t type, std::string_view payload) {
    connect();
    try {
        const auto deadline = Clock::now() + answerWithin;
        std::string message(magic);
        const auto length = std::uint32_t(payload.size());
        message.append(reinterpret_cast<const char*>(&length), sizeof length);
        message.append(reinterpret_cast<const char*>(&type), sizeof type);
        message.append(payload);
        sendAll(fd_.get(), message, deadline);

        std::array<char, headerSize> header;
        receiveAll(fd_.get(), header.data(), header.size(), deadline);
        std::uint32_t replyLength = 0, replyType = 0;
        std::memcpy(&replyLength, header.data() + magic.size(), sizeof replyLength);
        std::memcpy(&replyType, header.data() + magic.size() + sizeof replyLength, sizeof replyType);
        if (std::string_view(header.data(), magic.size()) != magic || replyType != type || replyLength > largestReply)
            throw ScreenError(unreadable);
        std::string reply(replyLength, '\0');
        receiveAll(fd_.get(), reply.data(), reply.size(), deadline);
        return reply;
    } catch (const ScreenError&) {
        // Whatever is left of a broken exchange must not be read as the next reply.
        fd_.reset();
        throw;
    }
}

std::vector<CompositorView> SwayIpc::read() {
    std::lock_guard lock(mutex_);
    return parseSwayTree(request(getTree, {}));
}

std::int32_t SwayIpc::peerPid() {
    std::lock_guard lock(mutex_);
    try {
        connect();
    } catch (const ScreenError&) {
        return 0;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd_.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return 0;
    return std::int32_t(peer.pid);
}

std::unique_ptr<CompositorViews> swayViews(std::int32_t compositorPid) {
    const char* path = std::getenv("SWAYSOCK");
    if (!path || !*path || compositorPid <= 0) return nullptr;
    auto ipc = std::make_unique<SwayIpc>(path);
    if (ipc->peerPid() != compositorPid) return nullptr;
    return ipc;
}

}  // namespace quillory::wayland
