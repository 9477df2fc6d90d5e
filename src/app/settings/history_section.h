// The History section: how long screenshots are kept, removing the expired ones now, where
// the library lies and how large it is (with a button that shows it in the file manager),
// and deleting the whole history. The two destructive buttons only raise the settings
// window's confirmations. Where the history cannot change (its library could not be opened,
// its database is damaged) neither is offered: each says why beside itself, and the library's
// place says what is wrong and what to do instead of its totals.
#pragma once

#include "app/settings/settings_section.h"

#include <filesystem>
#include <optional>

class QPushButton;

namespace quillory {

class Note;
class Panel;
class PreferencesView;
class RangeRow;
class Row;
class RowDivider;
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
    // The folder "Show" opens: the open library's, or that of a library that could not be
    // opened while it is a folder on disk; none otherwise (the button is then off).
    static std::optional<std::filesystem::path> shownFolder(const AppModel& model);
    // "Expired screenshots and their text are removed after the next capture."
    static QString keepingNote();
    // "Recording stops. Every screenshot and its text is removed for good."
    static QString deleteSubtitle();

    // The retention's panel, whose note says when expired screenshots go.
    Panel* keepingPanel() const { return keeping_; }
    RangeRow* retentionRow() const { return retentionRow_; }
    SettingSlider* retentionSlider() const { return retention_; }
    QPushButton* removeButton() const { return remove_; }
    Row* removeRow() const { return removeRow_; }
    Note* folderNote() const { return folder_; }
    // Why the history cannot change, in full; shown only then.
    Note* troubleNote() const { return trouble_; }
    QPushButton* showButton() const { return show_; }
    QPushButton* deleteButton() const { return delete_; }
    Row* deleteRow() const { return deleteRow_; }

protected:
    void refresh() override;

private:
    void tintDeleteButton();

    Panel* keeping_ = nullptr;
    SettingSlider* retention_;
    RangeRow* retentionRow_;
    QPushButton* remove_;
    Row* removeRow_ = nullptr;
    Note* folder_;
    Note* trouble_;
    RowDivider* troubleDivider_ = nullptr;
    QPushButton* show_;
    QPushButton* delete_;
    Row* deleteRow_ = nullptr;
};

}  // namespace quillory
