// The texts of the settings' choices, the appearance, excluding applications, and small texts
// the settings window shows.
#include "app/model/app_model.h"

#include "core/text/file_size.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <limits>

#include <unistd.h>

namespace quillory {

namespace {

const QString light = QStringLiteral("light");
const QString dark = QStringLiteral("dark");

// The whole part of a number, the fraction dropped; not-a-number reads as 0 and values beyond
// the integers stay at their ends.
qint64 wholePart(double value) {
    if (std::isnan(value)) return 0;
    constexpr double limit = 9.2e18;  // below 2^63
    if (value >= limit) return std::numeric_limits<qint64>::max();
    if (value <= -limit) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

}  // namespace

QString AppModel::intervalLabel(double seconds) {
    const qint64 n = wholePart(seconds);
    if (n == 1) return tr("1 second");
    if (n < 60) return tr("%1 seconds").arg(n);
    if (n < 120) return tr("1 minute");
    return tr("%1 minutes").arg(n / 60);
}

QString AppModel::everyIntervalLabel(double seconds) {
    const qint64 n = wholePart(seconds);
    if (n == 1) return tr("every second");
    if (n < 60) return tr("every %1 seconds").arg(n);
    if (n < 120) return tr("every minute");
    return tr("every %1 minutes").arg(n / 60);
}

QString AppModel::refreshLabel(double minutes) {
    const qint64 m = wholePart(minutes);
    if (m == 60) return tr("1 hour");
    return tr("%1 minutes").arg(m);
}

QString AppModel::retentionLabel(int days) {
    if (days < 1) return tr("Forever");
    if (days == 1) return tr("1 day");
    return tr("%1 days").arg(days);
}

QString AppModel::changeLabel(const QString& mode) {
    if (mode == QStringLiteral("flicker")) return tr("Ignore what moves on its own");
    if (mode == QStringLiteral("obvious")) return tr("Only obvious changes");
    return tr("Any change");
}

QString AppModel::appearanceLabel(const QString& mode) {
    if (mode == light) return tr("Light");
    if (mode == dark) return tr("Dark");
    return tr("Match System");
}

void AppModel::applyAppearance() {
    if (appearanceFixed_) return;
    // A demo run sets no appearance of its own: it follows the desktop, whatever the menu says.
    const QString mode = isDemo_ ? QString() : appearanceMode_;
    followsSystem_ = mode != light && mode != dark;
    if (followsSystem_ && services_.colorScheme && !watchingColorScheme_) {
        watchingColorScheme_ = true;
        connect(services_.colorScheme.get(), &ColorSchemeSource::schemeChanged, this, [this](ColorScheme scheme) {
            if (followsSystem_) publish(colorScheme_, scheme, &AppModel::colorSchemeChanged);
        });
    }
    const ColorScheme scheme = mode == light  ? ColorScheme::light
                               : mode == dark ? ColorScheme::dark
                               : services_.colorScheme ? services_.colorScheme->scheme()
                                                       : ColorScheme::light;
    publish(colorScheme_, scheme, &AppModel::colorSchemeChanged);
}

void AppModel::fixAppearance(ColorScheme scheme) {
    appearanceFixed_ = true;
    followsSystem_ = false;
    publish(colorScheme_, scheme, &AppModel::colorSchemeChanged);
}

void AppModel::excludeFrontmostApp() {
    readFrontApp([this](const std::optional<ScreenApp>& front) { excludeApp(front); });
}

void AppModel::excludeApp(const std::optional<ScreenApp>& front) {
    std::optional<ActiveApp> candidate = lastActiveApp_;
    bool excludedByAnotherName = false;
    if (front && !front->ours && !front->id.empty()) {
        const QString bundle = QString::fromStdString(front->id);
        candidate = ActiveApp{bundle, front->name.empty() ? bundle : QString::fromStdString(front->name)};
        std::vector<std::string> excluded;
        for (const QString& listed : excludedBundles_) excluded.push_back(listed.toStdString());
        excludedByAnotherName = front->isAnyOf(excluded);
    }
    if (!candidate) {
        setStatus(tr("Switch to the app you want excluded, then try again"));
        return;
    }
    if (excludedByAnotherName || excludedBundles_.contains(candidate->bundle, Qt::CaseInsensitive)) {
        setStatus(tr("%1 is already excluded").arg(candidate->name));
        return;
    }
    setExcludedBundles(excludedBundles_ + QStringList{candidate->bundle});
    setStatus(tr("Excluded %1 \u2014 no new screenshots of it").arg(candidate->name));
}

void AppModel::addExcludedApp(const QString& bundle) {
    if (bundle.isEmpty() || excludedBundles_.contains(bundle, Qt::CaseInsensitive)) return;
    setExcludedBundles(excludedBundles_ + QStringList{bundle});
}

namespace {

QList<QScreen*> screensInOrder() {
    QList<QScreen*> screens;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) screens << primary;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary) screens << screen;
    return screens;
}

}  // namespace

QString AppModel::displayName(const QString& model, const QString& connector, int position) {
    if (!model.trimmed().isEmpty()) return model.trimmed();
    // A laptop's own panel names no model.
    for (const char* builtIn : {"eDP", "LVDS", "DSI"})
        if (connector.startsWith(QLatin1String(builtIn))) return tr("Built-in display");
    if (!connector.isEmpty()) return connector;
    return tr("Display %1").arg(position + 1);
}

QStringList AppModel::displayNames() const {
    QStringList names;
    for (QScreen* screen : screensInOrder()) names << displayName(screen->model(), screen->name(), static_cast<int>(names.size()));
    return names;
}

QStringList AppModel::displayConnectors() const {
    QStringList connectors;
    for (QScreen* screen : screensInOrder()) connectors << screen->name();
    return connectors;
}

std::optional<QString> AppModel::mcpCommand() const {
    if (services_.executable.empty()) return std::nullopt;
    const std::filesystem::path program = services_.executable.parent_path() / "quillory-mcp";
    std::error_code error;
    if (!std::filesystem::is_regular_file(program, error) || access(program.c_str(), X_OK) != 0) return std::nullopt;
    // Inside single quotes a shell takes everything literally except the closing quote, so
    // each quote in the path closes, adds an escaped quote and opens again.
    QString path = QFile::decodeName(program.c_str());
    path.replace(u'\'', QStringLiteral("'\\''"));
    return QStringLiteral("claude mcp add quillory -- '") + path + u'\'';
}

// An X11 session needs no permission to record the screen, so there is nothing to open; the
// views hide what would call this.
void AppModel::openPermissions() {}

QString AppModel::libraryFolder() const {
    if (isDemo_) return QStringLiteral("Quillory");
    std::filesystem::path root = (store_ ? store_->root() : libraryRoot_).lexically_normal();
    if (!root.has_filename()) root = root.parent_path();
    return QFile::decodeName(root.filename().c_str());
}

QString AppModel::storageLabel() const {
    if (stats_.bytes == 0) return tr("0 KB");
    return QString::fromStdString(text::formattedFileSize(stats_.bytes));
}

}  // namespace quillory
