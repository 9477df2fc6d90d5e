// A Wayland window of one flat colour, for the screen layer's tests: it can leave its
// application id unset, which no toolkit does. With a corner colour its top left quarter has
// that colour, so that a picture of it shows which way is up.
//   bare_toplevel [--app-id ID] [--title TITLE] [--colour RRGGBB] [--corner-colour RRGGBB]
// It runs until it is killed or the compositor closes it.
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// State shared with every listener through its data pointer: the bound globals, the surface, the
// colours from the command line and the size from the last toplevel configure.
struct Window {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wl_surface* surface = nullptr;
    // Holds 0xRRGGBB; paint adds the alpha byte.
    std::uint32_t colour = 0x808080;
    std::optional<std::uint32_t> cornerColour;
    // Zero until the compositor suggests a size; paint then falls back to 640×480.
    int width = 0, height = 0;
    bool closed = false;
};

// Registry callback that binds the compositor at version 4 and shared memory and xdg_wm_base at
// version 1; other globals are ignored.
void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* w = static_cast<Window*>(data);
    if (!std::strcmp(interface, wl_compositor_interface.name))
        w->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (!std::strcmp(interface, wl_shm_interface.name))
        w->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (!std::strcmp(interface, xdg_wm_base_interface.name))
        w->wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
}
// Removal of a global is ignored; the tool keeps what it bound.
void globalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener{global, globalRemove};

// Each ping must be answered, or the compositor may treat the window as unresponsive.
void ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener wmBaseListener{ping};

// A buffer of the window's size in its colour, attached and committed.
void paint(Window& w) {
    // A zero width or height from configure leaves the size to the client, so 640×480 is used.
    const int width = w.width > 0 ? w.width : 640, height = w.height > 0 ? w.height : 480;
    const int stride = width * 4;
    // Four bytes per XRGB8888 pixel, so 640×480 needs 1,228,800 bytes.
    const std::size_t size = std::size_t(stride) * height;
    // An anonymous memory file that the compositor also maps; any failure to create, size or map
    // it exits with status 1.
    const int fd = memfd_create("bare-toplevel", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(size)) != 0) std::exit(1);
    auto* pixels = static_cast<std::uint32_t*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    if (pixels == MAP_FAILED) std::exit(1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The corner is the top-left quarter, where x and y are both below half the size, and
            // only when a corner colour was given.
            const bool corner = w.cornerColour && x < width / 2 && y < height / 2;
            // Pixels are row-major with a stride of width × 4 bytes, one 32-bit word each; the top
            // byte is set even though XRGB ignores it.
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 0xff000000u | (corner ? *w.cornerColour : w.colour);
        }
    // The pixels live in the file, so dropping our mapping loses nothing.
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(w.shm, fd, int(size));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps using the memory after its pool and the descriptor are gone.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_surface_attach(w.surface, buffer, 0, 0);
    // The whole surface is marked damaged because every pixel was rewritten.
    wl_surface_damage(w.surface, 0, 0, width, height);
    wl_surface_commit(w.surface);
}

void surfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    // The configure is acknowledged before the commit, so the new buffer answers this configure.
    xdg_surface_ack_configure(surface, serial);
    // An xdg_surface configure ends each configure sequence, so the toplevel's size has already
    // arrived when paint runs.
    paint(*static_cast<Window*>(data));
}
const xdg_surface_listener surfaceListener{surfaceConfigure};

// Only stores the suggested size; painting waits for the xdg_surface configure that follows.
void toplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
    auto* w = static_cast<Window*>(data);
    w->width = width;
    w->height = height;
}
// Ends the dispatch loop in main.
void toplevelClose(void* data, xdg_toplevel*) { static_cast<Window*>(data)->closed = true; }
// Bound at version 1: the later events never come.
const xdg_toplevel_listener toplevelListener{toplevelConfigure, toplevelClose, nullptr, nullptr};

}  // namespace

int main(int argc, char** argv) {
    Window w;
    const char* appId = nullptr;
    std::string title = "bare toplevel";
    // Options come in pairs: an unknown option's value is skipped, and a trailing lone argument is
    // ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--app-id") appId = argv[i + 1];
        else if (option == "--title") title = argv[i + 1];
        else if (option == "--colour") w.colour = std::uint32_t(std::strtoul(argv[i + 1], nullptr, 16));
        else if (option == "--corner-colour") w.cornerColour = std::uint32_t(std::strtoul(argv[i + 1], nullptr, 16));
    }
    // Passing nullptr connects to the display named by WAYLAND_DISPLAY, or wayland-0 when it is
    // unset.
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "bare_toplevel: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &w);
    // One roundtrip delivers every global to global(), so the check below sees all the bindings.
    wl_display_roundtrip(display);
    if (!w.compositor || !w.shm || !w.wmBase) {
        std::fprintf(stderr, "bare_toplevel: the compositor lacks xdg-shell\n");
        return 1;
    }
    xdg_wm_base_add_listener(w.wmBase, &wmBaseListener, &w);
    w.surface = wl_compositor_create_surface(w.compositor);
    xdg_surface* surface = xdg_wm_base_get_xdg_surface(w.wmBase, w.surface);
    xdg_surface_add_listener(surface, &surfaceListener, &w);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
    xdg_toplevel_add_listener(toplevel, &toplevelListener, &w);
    xdg_toplevel_set_title(toplevel, title.c_str());
    // Without --app-id no application id is ever set.
    if (appId) xdg_toplevel_set_app_id(toplevel, appId);
    // This first commit carries no buffer; it asks the compositor for the initial configure, which
    // leads to paint.
    wl_surface_commit(w.surface);
    // Runs until the toplevel is closed or the connection fails; either way the program exits with
    // 0.
    while (!w.closed && wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
