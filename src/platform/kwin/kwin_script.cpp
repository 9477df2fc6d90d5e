#include "platform/kwin/kwin_script.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillory::kwin {

namespace {

// The script. %1 to %4: the bus name, path, interface and method it reports to. It keeps to
// what both KWin 5.27 and 6 offer, asking which names a workspace and its windows carry.
constexpr const char* scriptText = R"JS(
(function () {
    var target = ["%1", "%2", "%3", "%4"];
    var serial = 0;

    function stacked() {
        // KWin 6 gives the stacking order, bottom to top; KWin 5.27 gives each window its place.
        if (workspace.stackingOrder !== undefined) return workspace.stackingOrder;
        var list = workspace.windowList ? workspace.windowList() : workspace.clientList();
        var copy = [];
        for (var i = 0; i < list.length; ++i) copy.push(list[i]);
        copy.sort(function (a, b) { return (a.stackingOrder || 0) - (b.stackingOrder || 0); });
        return copy;
    }
    function active() {
        return workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;
    }
    function kindOf(w) {
        if (w.desktopWindow) return "desktop";
        if (w.dock) return "dock";
        if (w.dropdownMenu || w.popupMenu || w.menu || w.comboBox) return "menu";
        if (w.tooltip) return "tooltip";
        if (w.notification || w.criticalNotification || w.onScreenDisplay) return "notification";
        if (w.splash) return "splash";
        if (w.dialog) return "dialog";
        if (w.utility) return "utility";
        if (w.normalWindow) return "normal";
        return "other";
    }
    function rect(r) {
        return r ? {x: r.x, y: r.y, width: r.width, height: r.height} : null;
    }
    function text(value) {
        return value === undefined || value === null ? "" : String(value);
    }
    function outputs() {
        var list = [];
        var i;
        if (workspace.screens !== undefined) {
            for (i = 0; i < workspace.screens.length; ++i)
                list.push({name: text(workspace.screens[i].name), frame: rect(workspace.screens[i].geometry)});
        } else {
            for (i = 0; i < workspace.numScreens; ++i)
                list.push({name: "", frame: rect(workspace.clientArea(KWin.ScreenArea, i, workspace.currentDesktop))});
        }
        return list;
    }
    function report() {
        var list = stacked();
        var windows = [];
        for (var i = list.length - 1; i >= 0; --i) {
            var w = list[i];
            if (!w || w.deleted) continue;
            windows.push({
                id: text(w.internalId),
                resourceClass: text(w.resourceClass),
                resourceName: text(w.resourceName),
                desktopFileName: text(w.desktopFileName),
                caption: text(w.caption),
                pid: w.pid || 0,
                xwindow: typeof w.windowId === "number" ? w.windowId : 0,
                output: workspace.screens !== undefined && w.output ? text(w.output.name) : "",
                screen: typeof w.screen === "number" ? w.screen : -1,
                frame: rect(w.frameGeometry),
                minimized: !!w.minimized,
                managed: w.managed !== false,
                kind: kindOf(w)
            });
        }
        var a = active();
        serial += 1;
        callDBus(target[0], target[1], target[2], target[3],
                 JSON.stringify({serial: serial, active: a ? text(a.internalId) : "", windows: windows, outputs: outputs()}));
    }
    function on(object, name) {
        var signal = object[name];
        if (signal && typeof signal.connect === "function") signal.connect(report);
    }
    function watch(w) {
        if (!w) return;
        ["captionChanged", "minimizedChanged", "frameGeometryChanged", "outputChanged", "screenChanged",
         "desktopFileNameChanged", "windowClassChanged", "stackingOrderChanged", "activeChanged",
         "desktopChanged", "desktopsChanged"].forEach(function (name) { on(w, name); });
    }
    function added(w) {
        watch(w);
        report();
    }
    var existing = workspace.windowList ? workspace.windowList() : workspace.clientList();
    for (var i = 0; i < existing.length; ++i) watch(existing[i]);
    ["windowAdded", "clientAdded"].forEach(function (name) {
        if (workspace[name]) workspace[name].connect(added);
    });
    ["windowRemoved", "clientRemoved", "windowActivated", "clientActivated", "clientMinimized", "clientUnminimized",
     "stackingOrderChanged", "numberScreensChanged", "screensChanged", "screenResized", "virtualScreenGeometryChanged",
     "currentDesktopChanged"].forEach(function (name) { on(workspace, name); });
    report();
})();
)JS";

std::optional<WindowKind> kindNamed(const QString& name) {
    static const std::pair<const char*, WindowKind> kinds[] = {
        {"normal", WindowKind::normal},   {"dialog", WindowKind::dialog},   {"utility", WindowKind::utility},
        {"menu", WindowKind::menu},       {"tooltip", WindowKind::tooltip}, {"splash", WindowKind::splash},
        {"notification", WindowKind::notification}, {"dock", WindowKind::dock}, {"desktop", WindowKind::desktop},
        {"other", WindowKind::other}};
    for (const auto& [text, kind] : kinds)
        if (name == QLatin1String(text)) return kind;
    return std::nullopt;
}

// A field that is missing reads as its default; one of another type spoils the report.
bool readString(const QJsonObject& object, const char* key, std::string& into) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isString()) return false;
    into = value.toString().toStdString();
    return true;
}

bool readNumber(const QJsonObject& object, const char* key, double& into) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isDouble()) return false;
    into = value.toDouble();
    return true;
}

bool readBool(const QJsonObject& object, const char* key, bool& into) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isBool()) return false;
    into = value.toBool();
    return true;
}

bool readRect(const QJsonObject& object, const char* key, ScreenRect& into) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isObject()) return false;
    const QJsonObject r = value.toObject();
    return readNumber(r, "x", into.x) && readNumber(r, "y", into.y) && readNumber(r, "width", into.width) &&
           readNumber(r, "height", into.height);
}

std::optional<KWinWindow> readWindow(const QJsonObject& object) {
    KWinWindow w;
    double pid = 0, screen = -1, xwindow = 0;
    std::string kind = "normal";
    if (!readString(object, "id", w.internalId) || w.internalId.empty()) return std::nullopt;
    if (!readString(object, "resourceClass", w.resourceClass) || !readString(object, "resourceName", w.resourceName) ||
        !readString(object, "desktopFileName", w.desktopFileName) || !readString(object, "caption", w.caption) ||
        !readNumber(object, "pid", pid) || !readNumber(object, "xwindow", xwindow) ||
        !readString(object, "output", w.output) ||
        !readNumber(object, "screen", screen) || !readRect(object, "frame", w.frame) ||
        !readBool(object, "minimized", w.minimized) || !readBool(object, "managed", w.managed) ||
        !readString(object, "kind", kind))
        return std::nullopt;
    const auto named = kindNamed(QString::fromStdString(kind));
    if (!named) return std::nullopt;
    w.kind = *named;
    if (pid < 0 || pid > 4194304) return std::nullopt;
    w.pid = static_cast<std::int32_t>(pid);
    if (xwindow < 0 || xwindow > 4294967295.0) return std::nullopt;
    w.xwindow = static_cast<std::uint32_t>(xwindow);
    w.screen = screen >= 0 && screen < 1024 ? static_cast<std::int32_t>(screen) : -1;
    return w;
}

}  // namespace

const KWinWindow* KWinReading::activeWindow() const {
    if (active.empty()) return nullptr;
    for (const KWinWindow& w : windows)
        if (w.internalId == active) return &w;
    return nullptr;
}

QString windowScript(const QString& service, const QString& path, const QString& interface, const QString& method) {
    return QString::fromUtf8(scriptText).arg(service, path, interface, method);
}

std::optional<KWinReading> parseReport(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject root = document.object();
    KWinReading reading;
    double serial = 0;
    if (!readNumber(root, "serial", serial) || serial < 0 || !readString(root, "active", reading.active))
        return std::nullopt;
    reading.serial = static_cast<std::uint64_t>(serial);
    const QJsonValue windows = root.value(QLatin1String("windows"));
    const QJsonValue outputs = root.value(QLatin1String("outputs"));
    if (!windows.isArray() || !outputs.isArray()) return std::nullopt;
    for (const QJsonValue& value : windows.toArray()) {
        if (!value.isObject()) return std::nullopt;
        auto w = readWindow(value.toObject());
        if (!w) return std::nullopt;
        reading.windows.push_back(std::move(*w));
    }
    for (const QJsonValue& value : outputs.toArray()) {
        if (!value.isObject()) return std::nullopt;
        KWinOutput o;
        if (!readString(value.toObject(), "name", o.name) || !readRect(value.toObject(), "frame", o.frame))
            return std::nullopt;
        reading.outputs.push_back(std::move(o));
    }
    return reading;
}

}  // namespace quillory::kwin
