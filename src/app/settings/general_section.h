// The General section: opening at login, recording as soon as Quillory opens, resuming after
// the owner was away, and whether this session lets Quillory record the screen at all. The
// three switches are fixed in demo mode.
#pragma once

#include "app/settings/settings_section.h"

namespace quillory {

class Note;
class Panel;
class Switch;

class GeneralSection : public SettingsSection {
    Q_OBJECT

public:
    explicit GeneralSection(AppModel& model, QWidget* parent = nullptr);

    // The first panel's note for the present settings.
    static QString launchNote(bool recordsAtLaunch);

    Panel* launchPanel() const { return launch_; }
    Switch* loginSwitch() const { return login_; }
    Switch* recordsAtLaunchSwitch() const { return recordsAtLaunch_; }
    Switch* resumesAfterAwaySwitch() const { return resumesAfterAway_; }
    Panel* permissionPanel() const { return permission_; }
    Note* permissionStatus() const { return status_; }
    Note* desktopFound() const { return desktop_; }

protected:
    void refresh() override;

private:
    Switch* login_;
    Switch* recordsAtLaunch_;
    Switch* resumesAfterAway_;
    Panel* launch_;
    Note* desktop_;
    Note* status_;
    Panel* permission_;
};

}  // namespace quillory
