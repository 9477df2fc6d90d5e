#include "app/settings/recording_section.h"

#include "app/look/formats.h"
#include "app/look/surfaces.h"
#include "app/look/switch.h"
#include "app/model/app_model.h"
#include "app/settings/display_list.h"
#include "app/settings/setting_slider.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>

#include <cmath>
#include <memory>

namespace quillory {
namespace {

// The quality slider moves in thousandths between these qualities.
constexpr int qualityLow = 400;
constexpr int qualityHigh = 950;

// The seconds of an eight-hour day, and what a screenshot costs on average: 0.4 MB, with
// 1024 MB to the GB.
constexpr double dayLength = 28800;
constexpr double screenshotsPerGigabyte = 1024 / 0.4;

}  // namespace

RecordingSection::RecordingSection(AppModel& model, QWidget* parent)
    : SettingsSection(model, parent), interval_(new SettingSlider(tr("How often to check the screen"))),
      appSwitch_(new Switch), quality_(new SettingSlider(tr("Image quality"))), changes_(new Switch),
      changePicker_(new QComboBox), refresh_(new SettingSlider(tr("Unchanged screen refresh"))),
      displayList_(new DisplayList) {
    interval_->setSteps(static_cast<int>(AppModel::intervals.size()));
    intervalRow_ = new RangeRow(tr("Check every"), QString(), tr("1 second"), tr("10 minutes"), interval_);
    quality_->setRange(qualityLow, qualityHigh);
    quality_->setSingleStep(10);
    quality_->setPageStep(50);
    // Read as the percentage shown: a position is a tenth of a percent.
    quality_->setSpokenScale(0.1, 1);
    qualityRow_ = new RangeRow(tr("Image quality"), QString(), tr("Smaller files"), tr("Sharper text"), quality_);
    checking_ = new Panel(tr("Checking the screen"), QString(),
                          {intervalRow_, new RowDivider,
                           new Row(tr("Check the moment you switch apps"),
                                   tr("The screen you land on is caught straight away instead of waiting for the next "
                                      "check."),
                                   appSwitch_),
                           new RowDivider, qualityRow_});
    addPanel(checking_);

    for (const QString& mode : AppModel::changeModes()) changePicker_->addItem(AppModel::changeLabel(mode), mode);
    changePicker_->setAccessibleName(tr("What counts as a change"));
    changePicker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    changeRow_ = new Row(tr("What counts as a change"), QString(), changePicker_);
    refresh_->setSteps(static_cast<int>(AppModel::refreshMinutes.size()));
    refreshRow_ = new RangeRow(tr("Save one anyway every"), QString(), tr("5 minutes"), tr("1 hour"), refresh_);
    auto* unreadNote = new Note(tr("That one is saved without reading it again \u2014 an unchanged screen says what it "
                                   "said the last time it was read."),
                                QStringLiteral("text.magnifyingglass"), Palette::secondary);
    whileSkipping_ = {new RowDivider, changeRow_, new RowDivider, refreshRow_, unreadNote};
    auto* saving = new Panel(tr("What is worth saving"),
                             tr("A check that finds the same screen costs a thousandth of what saving one does, so "
                                "checking often is cheap as long as most checks find nothing new."),
                             {new Row(tr("Only save when the screen changes"), std::nullopt, changes_)});
    for (QWidget* row : whileSkipping_) saving->addRow(row);
    addPanel(saving);

    displays_ = new Panel(tr("Displays"), std::nullopt, {displayList_});
    addPanel(displays_);

    // Positions of the stepped sliders become the list's entries; nothing else writes them.
    connect(interval_, &QSlider::valueChanged, this, [this](int position) {
        this->model().setInterval(AppModel::intervals.at(static_cast<std::size_t>(position)));
    });
    connect(refresh_, &QSlider::valueChanged, this, [this](int position) {
        this->model().setUnchangedRefreshMinutes(AppModel::refreshMinutes.at(static_cast<std::size_t>(position)));
    });
    connect(quality_, &QSlider::valueChanged, this, [this](int thousandths) { this->model().setImageQuality(thousandths / 1000.0); });
    connect(appSwitch_, &Switch::toggled, this, [this](bool on) { this->model().setCapturesOnAppSwitch(on); });
    connect(changes_, &Switch::toggled, this, [this](bool on) { this->model().setSkipsUnchangedScreens(on); });
    connect(changePicker_, &QComboBox::activated, this,
            [this](int index) { this->model().setChangeMode(changePicker_->itemData(index).toString()); });

    // Displays come and go, and the owner may have moved windows while away.
    auto* application = qGuiApp;
    connect(application, &QGuiApplication::screenAdded, this, &RecordingSection::readFrontDisplay);
    connect(application, &QGuiApplication::screenRemoved, this, &RecordingSection::readFrontDisplay);
    connect(application, &QGuiApplication::primaryScreenChanged, this, &RecordingSection::readFrontDisplay);
    connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible()) readFrontDisplay();
    });
    follow();
}

QString RecordingSection::checkingNote(double interval, bool skipsUnchangedScreens) {
    // Below a second, and a value that is not a number, count as one second.
    const double seconds = interval >= 1 ? interval : 1;
    const auto screenshots = static_cast<qint64>(std::round(dayLength / seconds));
    const QString count = Formats::count(screenshots);
    const QString gigabytes = Formats::decimal(static_cast<double>(screenshots) / screenshotsPerGigabyte, 1);
    if (skipsUnchangedScreens)
        return tr("Still images, without audio. Over an eight-hour day that is at most %1 screenshots and %2 GB. Most "
                  "checks find a screen that has not moved and stop there, so a real day is a fraction of that. "
                  "Quillory pauses when your computer sleeps, the screen locks or your session becomes inactive, and "
                  "never captures itself.")
            .arg(count, gigabytes);
    return tr("Still images, without audio. Over an eight-hour day that is at most %1 screenshots and %2 GB. Every "
              "check is being saved, because saving only on change is turned off. Quillory pauses when your computer "
              "sleeps, the screen locks or your session becomes inactive, and never captures itself.")
        .arg(count, gigabytes);
}

QString RecordingSection::changeNote(const QString& mode) {
    if (mode == QLatin1String("flicker"))
        return tr("Learns where a caret, a clock or a spinner keeps moving and stops saving for those. Everything else "
                  "is still saved, down to a one-character correction.");
    if (mode == QLatin1String("obvious"))
        return tr("Only a clear change to the screen. Small edits, including a corrected word, will not be saved.");
    return tr("A cursor blinking or the clock ticking counts. Nothing that appears on your screen is missed.");
}

void RecordingSection::refresh() {
    AppModel& model = this->model();
    const QString intervalText = AppModel::intervalLabel(model.interval());
    interval_->showPosition(static_cast<int>(AppModel::step(model.interval(), AppModel::intervals)));
    interval_->setValueText(intervalText);
    intervalRow_->setValue(intervalText);
    showValue(appSwitch_, model.capturesOnAppSwitch());

    const double quality = model.imageQuality();
    quality_->showPosition(static_cast<int>(std::lround(quality * 1000)));
    qualityRow_->setValue(Formats::percent(quality));
    quality_->setValueText(tr("%1 percent").arg(std::lround(quality * 100)));
    checking_->setNote(checkingNote(model.interval(), model.skipsUnchangedScreens()));

    showValue(changes_, model.skipsUnchangedScreens());
    for (QWidget* row : whileSkipping_) row->setVisible(model.skipsUnchangedScreens());
    showValue(changePicker_, model.changeMode());
    changeRow_->subtitleLabel()->setText(changeNote(model.changeMode()));
    const QString refreshText = AppModel::refreshLabel(model.unchangedRefreshMinutes());
    refresh_->showPosition(static_cast<int>(AppModel::step(model.unchangedRefreshMinutes(), AppModel::refreshMinutes)));
    refresh_->setValueText(refreshText);
    refreshRow_->setValue(refreshText);

    const QStringList names = model.displayNames();
    displayList_->setDisplays(names, DisplayList::capturedPosition(model.displayConnectors(), screenDisplays_, front_));
    displays_->setNote(names.size() < 2 ? std::nullopt
                                        : std::optional(tr("Quillory records the display holding the window you are in. "
                                                           "Windows on the others are not saved.")));
}

void RecordingSection::showEvent(QShowEvent* event) {
    SettingsSection::showEvent(event);
    readFrontDisplay();
}

void RecordingSection::readFrontDisplay() {
    AppModel& model = this->model();
    const std::shared_ptr<ScreenSource> screen = model.services().screen;
    if (!screen || model.screenUnavailableReason()) return;
    struct Reading {
        std::vector<ScreenDisplay> displays;
        std::optional<ScreenWindow> front;
    };
    auto reading = std::make_shared<Reading>();
    // A few round trips to the display server: not on the GUI thread.
    model.background().submit(
        [screen, reading] {
            try {
                reading->displays = screen->displays();
                reading->front = screen->frontWindow();
            } catch (const std::exception&) {
                // A lost display: the first display stays marked.
                *reading = {};
            }
        },
        [section = QPointer<RecordingSection>(this), reading] {
            if (!section) return;
            section->screenDisplays_ = reading->displays;
            section->front_ = reading->front;
            section->refresh();
        });
}

}  // namespace quillory
