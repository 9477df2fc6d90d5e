// The Privacy section: the applications that are never captured (with the picker that adds
// one), whether browsers are asked for the address of their page (and which ones declined),
// and how the library is protected.
#pragma once

#include "app/settings/settings_section.h"

#include <QStringList>

#include <memory>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace quillory {

class ExcludedAppLookup;
class ExcludedAppRow;
class Note;
class Panel;
class RowDivider;
class Switch;

class PrivacySection : public SettingsSection {
    Q_OBJECT

public:
    PrivacySection(AppModel& model, std::shared_ptr<ExcludedAppLookup> lookup, QWidget* parent = nullptr);

    // The note on the browsers that declined to give their addresses, as it is read aloud.
    static QString refusedNote(const QStringList& browsers);

    Panel* excludedPanel() const { return excluded_; }
    // The excluded applications' rows, one for each entry of the list, in list order. A row
    // whose id names an installed application that an earlier row shows is hidden; the
    // earlier row stands for its id too.
    const std::vector<ExcludedAppRow*>& excludedRows() const { return rows_; }
    QPushButton* chooseButton() const { return choose_; }
    Switch* addressSwitch() const { return addresses_; }
    Note* refusedBrowsersNote() const { return refused_; }
    Note* keyNote() const { return key_; }

protected:
    void refresh() override;

private:
    void showExclusions(const QStringList& bundles);
    // Shows one row for each application, as far as the lookups have answered.
    void arrangeExclusions();

    std::shared_ptr<ExcludedAppLookup> lookup_;
    Panel* excluded_;
    QWidget* exclusions_;
    QVBoxLayout* exclusionRows_;
    std::vector<ExcludedAppRow*> rows_;
    // The divider above each row; none above the first.
    std::vector<RowDivider*> dividers_;
    std::optional<QStringList> shownBundles_;
    QPushButton* choose_;
    Switch* addresses_;
    RowDivider* refusedDivider_;
    Note* refused_;
    Note* key_;
};

}  // namespace quillory
