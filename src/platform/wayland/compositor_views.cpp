#include "platform/wayland/compositor_views.h"

#include <algorithm>
#include <map>
#include <utility>

namespace quillory::wayland {

std::vector<std::optional<std::size_t>> matchViews(const std::vector<Toplevel>& toplevels,
                                                   const std::vector<CompositorView>& views) {
    using Key = std::pair<std::string, std::string>;
    struct Alike {
        std::vector<std::size_t> toplevels;
        std::vector<std::size_t> views;
    };
    std::map<Key, Alike> groups;
    for (std::size_t i = 0; i < toplevels.size(); ++i)
        groups[{toplevels[i].appId, toplevels[i].title}].toplevels.push_back(i);
    for (std::size_t i = 0; i < views.size(); ++i) groups[{views[i].appId, views[i].title}].views.push_back(i);

    std::vector<std::optional<std::size_t>> match(toplevels.size());
    for (auto& [key, alike] : groups) {
        if (alike.toplevels.size() != alike.views.size()) continue;
        const auto active = std::find_if(alike.toplevels.begin(), alike.toplevels.end(),
                                         [&](std::size_t i) { return toplevels[i].activated; });
        const auto focused =
            std::find_if(alike.views.begin(), alike.views.end(), [&](std::size_t i) { return views[i].focused; });
        if ((active == alike.toplevels.end()) != (focused == alike.views.end())) continue;
        if (active != alike.toplevels.end()) {
            match[*active] = *focused;
            alike.toplevels.erase(active);
            alike.views.erase(focused);
        }
        for (std::size_t i = 0; i < alike.toplevels.size(); ++i) match[alike.toplevels[i]] = alike.views[i];
    }
    return match;
}

}  // namespace quillory::wayland
