// The Recording section: how often the screen is checked and whether an application switch
// checks it at once, how much pictures are compressed, what counts as a change and how often
// an unchanged screen is saved anyway, and which display is captured. Its notes say what
// these choices cost. No control is fixed in demo mode (the model then stores nothing).
#pragma once

#include "app/settings/settings_section.h"
#include "core/capture/screen_source.h"

#include <optional>
#include <vector>

class QComboBox;

namespace quillory {

class DisplayList;
class Panel;
class RangeRow;
class Row;
class SettingSlider;
class Switch;

class RecordingSection : public SettingsSection {
    Q_OBJECT

public:
    explicit RecordingSection(AppModel& model, QWidget* parent = nullptr);

    // The note of "Checking the screen": at most how many screenshots and gigabytes an
    // eight-hour day holds at this interval.
    static QString checkingNote(double interval, bool skipsUnchangedScreens);
    // The subtitle of "What counts as a change".
    static QString changeNote(const QString& mode);

    Panel* checkingPanel() const { return checking_; }
    RangeRow* intervalRow() const { return intervalRow_; }
    SettingSlider* intervalSlider() const { return interval_; }
    Switch* appSwitchSwitch() const { return appSwitch_; }
    RangeRow* qualityRow() const { return qualityRow_; }
    SettingSlider* qualitySlider() const { return quality_; }
    Switch* changesSwitch() const { return changes_; }
    Row* changeRow() const { return changeRow_; }
    QComboBox* changePicker() const { return changePicker_; }
    RangeRow* refreshRow() const { return refreshRow_; }
    SettingSlider* refreshSlider() const { return refresh_; }
    Panel* displaysPanel() const { return displays_; }
    DisplayList* displayList() const { return displayList_; }

    // Reads the displays and the front window again (off the GUI thread) and marks the
    // display that holds it; also done when the section is shown and when displays come
    // and go.
    void readFrontDisplay();

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;

private:
    SettingSlider* interval_;
    Switch* appSwitch_;
    SettingSlider* quality_;
    Switch* changes_;
    QComboBox* changePicker_;
    SettingSlider* refresh_;
    Panel* checking_;
    RangeRow* intervalRow_;
    RangeRow* qualityRow_;
    Row* changeRow_;
    RangeRow* refreshRow_;
    // The rows shown only while unchanged screens are skipped.
    std::vector<QWidget*> whileSkipping_;
    Panel* displays_;
    DisplayList* displayList_;
    // The screen as last read: its displays and the front window.
    std::vector<ScreenDisplay> screenDisplays_;
    std::optional<ScreenWindow> front_;
};

}  // namespace quillory
