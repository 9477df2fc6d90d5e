// Sway's IPC (the socket SWAYSOCK names): its tree of windows, with where each lies, whether it
// is shown and which process owns it.
#pragma once

#include "core/unique_fd.h"
#include "platform/wayland/compositor_views.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace quillory::wayland {

class SwayIpc final : public CompositorViews {
public:
    explicit SwayIpc(std::string socketPath);
    ~SwayIpc() override;
    SwayIpc(const SwayIpc&) = delete;
    SwayIpc& operator=(const SwayIpc&) = delete;

    // The views of the tree now (one get_tree). Throws ScreenError. Any thread; one at a time.
    std::vector<CompositorView> read() override;

    // The process that answers on the socket; 0 when it cannot be reached or told.
    std::int32_t peerPid();

private:
    void connect();
    std::string request(std::uint32_t type, std::string_view payload);

    std::string path_;
    UniqueFd fd_;
    std::mutex mutex_;
};

// The views of a get_tree reply, in the tree's order. Throws ScreenError when the reply is
// not a tree whose views say where they lie and whether they are shown.
std::vector<CompositorView> parseSwayTree(std::string_view reply);

// Sway's views for the compositor that runs as process `compositorPid`: none when SWAYSOCK
// names no socket, or another process answers there (a Sway session around a nested desktop).
std::unique_ptr<CompositorViews> swayViews(std::int32_t compositorPid);

}  // namespace quillory::wayland
