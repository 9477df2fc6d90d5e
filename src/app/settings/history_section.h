// The History section: how long screenshots are kept, removing the expired ones now, where
// the library lies and how large it is (with a button that shows it in the file manager),
// and deleting the whole history. The two destructive buttons only raise the settings
// window's confirmations.
#pragma once

#include "app/settings/settings_section.h"

class QPushButton;

namespace quillory {

class Note;
class PreferencesView;
class RangeRow;
class SettingSlider;

class HistorySection : public SettingsSection {
    Q_OBJECT

public:
    HistorySection(AppModel& model, PreferencesView& preferences, QWidget* parent = nullptr);

    // The slider position of a retention: the nearest entry of the model's list, with
    // "forever" (0, and any value below) counted as longer than every number of days.
    static int retentionPosition(int days);
    // "Empty", "1 screenshot · 2.1 MB", "1,234 screenshots · 1.2 GB".
    static QString contentsText(qint64 count, const QString& storage);
    // Where the library lies, as the owner reads it ("~/.local/share/Quillory").
    static QString folderText(const AppModel& model);

    RangeRow* retentionRow() const { return retentionRow_; }
    SettingSlider* retentionSlider() const { return retention_; }
    QPushButton* removeButton() const { return remove_; }
    Note* folderNote() const { return folder_; }
    QPushButton* showButton() const { return show_; }
    QPushButton* deleteButton() const { return delete_; }

protected:
    void refresh() override;

private:
    void tintDeleteButton();

    SettingSlider* retention_;
    RangeRow* retentionRow_;
    QPushButton* remove_;
    Note* folder_;
    QPushButton* show_;
    QPushButton* delete_;
};

}  // namespace quillory
