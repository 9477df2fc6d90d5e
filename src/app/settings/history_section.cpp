#include "app/settings/history_section.h"

#include "app/look/formats.h"
#include "app/look/look.h"
#include "app/look/surfaces.h"
#include "app/model/app_model.h"
#include "app/settings/file_manager.h"
#include "app/settings/preferences_view.h"
#include "app/settings/setting_slider.h"
#include "core/store/library_location.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

#include <algorithm>
#include <limits>

namespace quillory {
namespace {

// Forever lies beyond every number of days.
int comparable(int days) { return days <= 0 ? std::numeric_limits<int>::max() : days; }

}  // namespace

HistorySection::HistorySection(AppModel& model, PreferencesView& preferences, QWidget* parent)
    : SettingsSection(model, parent), retention_(new SettingSlider(tr("History length"))),
      remove_(new QPushButton(tr("Remove\u2026"))), folder_(new Note(QString(), QStringLiteral("internaldrive"), Palette::secondary, QString())),
      trouble_(new Note(QString(), QStringLiteral("exclamationmark.triangle"), Palette::warning)),
      show_(new QPushButton(tr("Show"))), delete_(new QPushButton(tr("Delete\u2026"))) {
    retention_->setSteps(static_cast<int>(AppModel::retentions.size()));
    retentionRow_ = new RangeRow(tr("Keep screenshots for"), QString(), tr("1 day"), tr("Forever"), retention_);
    // Its subtitle says why nothing can be removed, where nothing can.
    removeRow_ = new Row(tr("Remove expired now"), QString(), remove_);
    keeping_ = new Panel(tr("Keeping"), keepingNote(), {retentionRow_, new RowDivider, removeRow_});
    addPanel(keeping_);

    show_->setToolTip(tr("Reveal Quillory\u2019s library folder in the file manager"));
    troubleDivider_ = new RowDivider;
    addPanel(new Panel(tr("On this computer"), std::nullopt,
                       {folder_, troubleDivider_, trouble_, new RowDivider,
                        new Row(tr("Show library in the file manager"), std::nullopt, show_)}));

    deleteRow_ = new Row(tr("Delete all history"), deleteSubtitle(), delete_);
    addPanel(new Panel(std::nullopt, std::nullopt, {deleteRow_}));
    tintDeleteButton();
    connect(&Look::instance(), &Look::appearanceChanged, this, &HistorySection::tintDeleteButton);

    connect(retention_, &QSlider::valueChanged, this, [this](int position) {
        this->model().setRetentionDays(AppModel::retentions.at(static_cast<std::size_t>(position)));
    });
    connect(remove_, &QPushButton::clicked, &preferences, [&preferences] { preferences.setApplyRetention(true); });
    connect(delete_, &QPushButton::clicked, &preferences, [&preferences] { preferences.setDeleteAll(true); });
    connect(show_, &QPushButton::clicked, this, [this] {
        if (const std::optional<std::filesystem::path> folder = shownFolder(this->model()))
            FileManager::showFolder(*folder);
    });
    follow();
}

int HistorySection::retentionPosition(int days) {
    std::array<int, AppModel::retentions.size()> entries{};
    std::transform(AppModel::retentions.begin(), AppModel::retentions.end(), entries.begin(), comparable);
    return static_cast<int>(AppModel::step(comparable(days), entries));
}

QString HistorySection::contentsText(qint64 count, const QString& storage) {
    if (count <= 0) return tr("Empty");
    if (count == 1) return tr("1 screenshot \u00b7 %1").arg(storage);
    return tr("%1 screenshots \u00b7 %2").arg(Formats::count(count), storage);
}

QString HistorySection::folderText(const AppModel& model) {
    // A demo run names the owner's folder, as the sample library stands in for it.
    const std::filesystem::path parent =
        model.isDemo() ? LibraryLocation::library().parent_path() : model.libraryRoot().lexically_normal().parent_path();
    QString path = QDir::cleanPath(QFile::decodeName(parent.c_str()) + QLatin1Char('/') + model.libraryFolder());
    const QString home = QDir::cleanPath(QDir::homePath());
    if (home != QLatin1String("/") && (path == home || path.startsWith(home + QLatin1Char('/'))))
        path = QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString HistorySection::keepingNote() {
    return tr("Expired screenshots and their text are removed after the next capture.");
}

QString HistorySection::deleteSubtitle() {
    return tr("Recording stops. Every screenshot and its text is removed for good.");
}

std::optional<std::filesystem::path> HistorySection::shownFolder(const AppModel& model) {
    if (const auto& store = model.store()) return store->root();
    // A library that could not be opened still lies in its folder, which the owner may need to
    // mend it (a hard-linked database to replace, screenshots to copy).
    std::error_code ignored;
    const bool refused = model.libraryState() == AppModel::LibraryState::unavailable;
    if (refused && std::filesystem::is_directory(model.libraryRoot(), ignored)) return model.libraryRoot();
    return std::nullopt;
}

void HistorySection::refresh() {
    AppModel& model = this->model();
    const int days = model.retentionDays();
    const QString retention = AppModel::retentionLabel(days);
    retention_->showPosition(retentionPosition(days));
    retention_->setValueText(retention);
    retentionRow_->setValue(retention);

    // Where the history cannot change, nothing that would change it is offered, and each
    // control says why where it stands; the library's note says what is wrong in full.
    const std::optional<QString> trouble = model.historyTrouble();
    remove_->setEnabled(days > 0 && !trouble);
    remove_->setToolTip(trouble ? *trouble : tr("Remove screenshots older than %1 now").arg(retention));
    remove_->setAccessibleDescription(trouble.value_or(QString()));
    removeRow_->subtitleLabel()->setText(trouble ? tr("%1 Nothing can be removed from it.").arg(*trouble) : QString());
    removeRow_->subtitleLabel()->setVisible(trouble.has_value());
    // Nothing expires while recording cannot start; only a history that opens by itself (once
    // another program lets go of it, or the disk has room) lets recording start again.
    if (!trouble) {
        keeping_->setNote(keepingNote());
    } else if (model.reopensByItself()) {
        keeping_->setNote(tr("Expired screenshots are removed after the first capture once recording can start again."));
    } else {
        keeping_->setNote(tr("Expired screenshots are not removed from a history that cannot change."));
    }

    folder_->setText(folderText(model));
    if (!trouble) {
        folder_->setTrailing(contentsText(model.stats().count, model.storageLabel()));
    } else {
        // Its totals cannot be read, or cannot be trusted: never "Empty" beside the
        // screenshots that are on disk.
        folder_->setTrailing(model.libraryDamaged() ? tr("Damaged") : tr("Unavailable"));
    }
    folder_->setTone(trouble ? Palette::warning : Palette::secondary);
    const std::optional<QString>& why = model.whyHistoryIsUnavailable();
    trouble_->setText(why.value_or(QString()));
    trouble_->setVisible(trouble && why);
    troubleDivider_->setVisible(trouble_->isVisibleTo(this));

    show_->setEnabled(shownFolder(model).has_value());

    delete_->setEnabled(model.stats().count > 0 && !trouble);
    delete_->setToolTip(trouble ? *trouble : tr("Permanently delete every screenshot and its text"));
    delete_->setAccessibleDescription(trouble.value_or(QString()));
    deleteRow_->subtitleLabel()->setText(trouble ? tr("%1 Nothing can be deleted from it.").arg(*trouble)
                                                 : deleteSubtitle());
}

void HistorySection::tintDeleteButton() {
    // Red while it can act; a disabled button looks like any other.
    QPalette colours = delete_->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        colours.setColor(group, QPalette::ButtonText, Palette::red());
    delete_->setPalette(colours);
}

}  // namespace quillory
