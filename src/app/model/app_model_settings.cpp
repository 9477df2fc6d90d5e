// The settings: reading them at construction, and what assigning each one does. A setting is
// stored first (never in demo mode), then its effect runs; none runs during construction.
#include "app/model/app_model.h"

#include "app/model/setting_value.h"
#include "app/model/snapshot.h"

#include <algorithm>

namespace quillory {

const QStringList& AppModel::changeModes() {
    static const QStringList modes = {QStringLiteral("any"), QStringLiteral("flicker"), QStringLiteral("obvious")};
    return modes;
}

const QStringList& AppModel::appearanceModes() {
    static const QStringList modes = {QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")};
    return modes;
}

const QStringList& AppModel::defaultExcludedBundles() {
    // System password prompts need no entry: the secure-entry probe catches them. Each
    // manager is named by its desktop entry and by what its windows say without one (an
    // AppImage or a build of one's own): KeePassXC's class is "keepassxc", Seahorse's
    // "seahorse"; Secrets names its application id, which matches in any letter case.
    static const QStringList bundles = {
        QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("keepassxc"),
        QStringLiteral("keepass2"),                QStringLiteral("org.gnome.World.Secrets"),
        QStringLiteral("org.gnome.seahorse.Application"), QStringLiteral("seahorse"),
        QStringLiteral("com.bitwarden.desktop"),   QStringLiteral("bitwarden"),
        QStringLiteral("1password"),
    };
    return bundles;
}

void AppModel::readSettings() {
    if (isDemo_) {
        interval_ = 30;
        retentionDays_ = 30;
        imageQuality_ = 0.78;
        skipsUnchangedScreens_ = true;
        changeMode_ = QStringLiteral("flicker");
        appearanceMode_ = QStringLiteral("system");
        capturesOnAppSwitch_ = false;
        unchangedRefreshMinutes_ = 15;
        hasSeenSearchHint_ = true;
        savesAddresses_ = false;
        recordsAtLaunch_ = false;
        resumesAfterAway_ = true;
        answerEngine_ = Snapshot::value(QStringLiteral("--snapshot-engine"), services_.arguments).value_or(QStringLiteral("ollama"));
        const auto meaningModel = Snapshot::value(QStringLiteral("--snapshot-meaning"), services_.arguments);
        searchesByMeaning_ = meaningModel.has_value();
        embeddingModel_ = meaningModel.value_or(QString());
        ollamaModel_ = QString();
        lens_ = Lens::moments;
        excludedBundles_ = defaultExcludedBundles();
        return;
    }

    const SettingsFile& settings = *services_.settings;
    if (const auto failure = settings.readFailure()) {
        setErrorMessage(tr("Settings could not be read: ") + *failure + QStringLiteral(" ") +
                        tr("Quillory uses its default settings, and changes last until it quits."));
    }
    const auto read = [&settings](const char* key, auto parse) -> decltype(parse(QVariant())) {
        const auto stored = settings.value(QString::fromLatin1(key));
        if (!stored) return std::nullopt;
        return parse(*stored);
    };
    // Captures back to back would follow from an interval of 0; below 1 second acts as 1.
    interval_ = std::max(1.0, read("interval", SettingValue::number).value_or(30));
    retentionDays_ = read("retentionDays", SettingValue::integer).value_or(30);
    imageQuality_ = read("imageQuality", SettingValue::number).value_or(0.78);
    skipsUnchangedScreens_ = read("skipsUnchangedScreens", SettingValue::boolean).value_or(true);
    changeMode_ = read("changeMode", SettingValue::string).value_or(QStringLiteral("flicker"));
    appearanceMode_ = read("appearanceMode", SettingValue::string).value_or(QStringLiteral("system"));
    capturesOnAppSwitch_ = read("capturesOnAppSwitch", SettingValue::boolean).value_or(true);
    unchangedRefreshMinutes_ = read("unchangedRefreshMinutes", SettingValue::number).value_or(15);
    hasSeenSearchHint_ = read("hasSeenSearchHint", SettingValue::boolean).value_or(false);
    savesAddresses_ = read("savesAddresses", SettingValue::boolean).value_or(true);
    recordsAtLaunch_ = read("recordsAtLaunch", SettingValue::boolean).value_or(false);
    resumesAfterAway_ = read("resumesAfterAway", SettingValue::boolean).value_or(true);
    answerEngine_ = read("answerEngine", SettingValue::string).value_or(QStringLiteral("ollama"));
    searchesByMeaning_ = read("searchesByMeaning", SettingValue::boolean).value_or(false);
    embeddingModel_ = read("embeddingModel", SettingValue::string).value_or(QString());
    ollamaModel_ = read("ollamaModel", SettingValue::string).value_or(QString());
    const auto lensName = read("lens", SettingValue::string);
    lens_ = lensName ? Lens::named(*lensName).value_or(Lens::moments) : Lens::moments;
    excludedBundles_ = read("excludedBundles", SettingValue::strings).value_or(defaultExcludedBundles());
}

void AppModel::writeSetting(const QString& key, const QVariant& value) {
    if (isDemo_) return;
    services_.settings->setValue(key, value);
    settingsWritten();
}

void AppModel::removeSetting(const QString& key) {
    // Removing a key that is not there changes nothing: the file is not written, and no
    // failure to keep a change is reported (the launch clears its marks on every start).
    if (isDemo_ || !services_.settings->value(key)) return;
    services_.settings->remove(key);
    settingsWritten();
}

// The window already shows the change: when it was not kept, the owner must hear so.
void AppModel::settingsWritten() {
    if (const auto failure = services_.settings->failure()) {
        setErrorMessage(tr("Settings could not be saved: ") + *failure);
    }
}

std::optional<double> AppModel::readDate(const QString& key) const {
    if (isDemo_) return std::nullopt;
    const auto stored = services_.settings->value(key);
    return stored ? SettingValue::number(*stored) : std::nullopt;
}

void AppModel::setInterval(double seconds) {
    writeSetting(QStringLiteral("interval"), seconds);
    publish(interval_, seconds, &AppModel::intervalChanged);
    // A capture in flight is abandoned; the loop waits the new interval from its next wait.
    ++generation_;
}

void AppModel::setRetentionDays(int days) {
    writeSetting(QStringLiteral("retentionDays"), days);
    publish(retentionDays_, days, &AppModel::retentionDaysChanged);
}

void AppModel::setImageQuality(double quality) {
    writeSetting(QStringLiteral("imageQuality"), quality);
    publish(imageQuality_, quality, &AppModel::imageQualityChanged);
}

void AppModel::setSkipsUnchangedScreens(bool skips) {
    writeSetting(QStringLiteral("skipsUnchangedScreens"), skips);
    if (publish(skipsUnchangedScreens_, skips, &AppModel::skipsUnchangedScreensChanged) && !skips) {
        lastScreen_.reset();
        lastChecked_.reset();
        motion_.forget();
    }
}

void AppModel::setChangeMode(const QString& mode) {
    writeSetting(QStringLiteral("changeMode"), mode);
    publish(changeMode_, mode, &AppModel::changeModeChanged);
    motion_.forget();
}

void AppModel::setAppearanceMode(const QString& mode) {
    writeSetting(QStringLiteral("appearanceMode"), mode);
    publish(appearanceMode_, mode, &AppModel::appearanceModeChanged);
    applyAppearance();
}

void AppModel::setCapturesOnAppSwitch(bool captures) {
    writeSetting(QStringLiteral("capturesOnAppSwitch"), captures);
    publish(capturesOnAppSwitch_, captures, &AppModel::capturesOnAppSwitchChanged);
    if (captures) {
        watchAppSwitches();
    } else {
        stopWatchingAppSwitches();
    }
}

void AppModel::setUnchangedRefreshMinutes(double minutes) {
    writeSetting(QStringLiteral("unchangedRefreshMinutes"), minutes);
    publish(unchangedRefreshMinutes_, minutes, &AppModel::unchangedRefreshMinutesChanged);
}

void AppModel::setHasSeenSearchHint(bool seen) {
    publish(hasSeenSearchHint_, seen, &AppModel::hasSeenSearchHintChanged);
}

void AppModel::setSavesAddresses(bool saves) {
    writeSetting(QStringLiteral("savesAddresses"), saves);
    publish(savesAddresses_, saves, &AppModel::savesAddressesChanged);
}

void AppModel::setRecordsAtLaunch(bool records) {
    writeSetting(QStringLiteral("recordsAtLaunch"), records);
    publish(recordsAtLaunch_, records, &AppModel::recordsAtLaunchChanged);
}

void AppModel::setResumesAfterAway(bool resumes) {
    writeSetting(QStringLiteral("resumesAfterAway"), resumes);
    if (publish(resumesAfterAway_, resumes, &AppModel::resumesAfterAwayChanged) && !resumes) stoppedForAway_ = false;
}

void AppModel::setAnswerEngine(const QString& engine) {
    writeSetting(QStringLiteral("answerEngine"), engine);
    publish(answerEngine_, engine, &AppModel::answerEngineChanged);
}

void AppModel::setSearchesByMeaning(bool searches) {
    writeSetting(QStringLiteral("searchesByMeaning"), searches);
    // Switching off empties the index; switching on reads the library again.
    if (publish(searchesByMeaning_, searches, &AppModel::searchesByMeaningChanged)) syncMeaning(!searches);
}

void AppModel::setEmbeddingModel(const QString& model) {
    writeSetting(QStringLiteral("embeddingModel"), model);
    if (publish(embeddingModel_, model, &AppModel::embeddingModelChanged)) syncMeaning(true);
}

void AppModel::setOllamaModel(const QString& model) {
    writeSetting(QStringLiteral("ollamaModel"), model);
    publish(ollamaModel_, model, &AppModel::ollamaModelChanged);
}

void AppModel::setLens(Lens lens) {
    if (lens == lens_) return;
    writeSetting(QStringLiteral("lens"), lens.rawValue());
    publish(lens_, lens, &AppModel::lensChanged);
    regroup();
}

void AppModel::setExcludedBundles(const QStringList& bundles) {
    writeSetting(QStringLiteral("excludedBundles"), bundles);
    publish(excludedBundles_, bundles, &AppModel::excludedBundlesChanged);
    // A capture in flight may be of an application that is excluded now.
    ++generation_;
}

}  // namespace quillory
