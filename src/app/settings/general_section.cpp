/*
 * Builds the General section from two panels. The first has switches for opening at login,
 * recording at launch and resuming after being away. The second names the desktop found and says
 * whether screen recording is possible in this session. Each toggle writes straight to AppModel.
 * refresh() redraws the switches, the launch note and the permission status from the model; the
 * login toggle calls it directly.
 */
#include "app/settings/general_section.h"

#include "app/look/surfaces.h"
#include "app/look/switch.h"
#include "app/model/app_model.h"

namespace quillory {

GeneralSection::GeneralSection(AppModel& model, QWidget* parent)
    : SettingsSection(model, parent), login_(new Switch), recordsAtLaunch_(new Switch), resumesAfterAway_(new Switch) {
    // The note starts as the not-recording-at-launch text; refresh() replaces it with the one for
    // the stored setting.
    launch_ = new Panel(std::nullopt, launchNote(false),
                        {new Row(tr("Open Quillory at login"), std::nullopt, login_), new RowDivider,
                         new Row(tr("Start recording when Quillory opens"), std::nullopt, recordsAtLaunch_), new RowDivider,
                         new Row(tr("Resume after sleep or a locked screen"),
                                 tr("A recording that paused while you were away starts again when you are back."),
                                 resumesAfterAway_)});
    addPanel(launch_);

    // There is no permission to grant: the desktop found at start either lets Quillory read
    // the screen and its windows or it does not. The panel says which desktop this is and
    // what recording there needs.
    desktop_ = new Note(tr("Desktop found: %1").arg(model.services().desktop.desktop), QStringLiteral("display"),
                        Palette::secondary);
    // When no desktop was identified, its note is hidden rather than showing "Desktop found:" with
    // nothing after it.
    desktop_->setVisible(!model.services().desktop.desktop.isEmpty());
    // Starts empty; refresh() fills in the text, symbol and tone.
    status_ = new Note(QString(), QString(), Palette::live);
    permission_ = new Panel(tr("Permission"), QString(), {desktop_, status_});
    addPanel(permission_);

    // The switch shows what the desktop reports after the change, not the click.
    connect(login_, &Switch::toggled, this, [this](bool on) {
        this->model().setOpensAtLogin(on);
        // Refreshing right after the model call shows loginItemState() as it is now, so if the
        // change did not take, the switch falls back instead of keeping the click.
        refresh();
    });
    connect(recordsAtLaunch_, &Switch::toggled, this, [this](bool on) { this->model().setRecordsAtLaunch(on); });
    connect(resumesAfterAway_, &Switch::toggled, this, [this](bool on) { this->model().setResumesAfterAway(on); });
    follow();
}

QString GeneralSection::launchNote(bool recordsAtLaunch) {
    if (recordsAtLaunch)
        return tr("Quillory starts recording as soon as it opens, when screen recording is allowed. Quitting while it "
                  "records asks first.");
    return tr("Quillory waits in the background. Recording still starts only when you start it.");
}

void GeneralSection::refresh() {
    AppModel& model = this->model();
    // In demo mode the switches still show the stored values but cannot be changed.
    const bool editable = !model.isDemo();
    showValue(login_, model.loginItemState() == LoginItem::State::on, editable);
    showValue(recordsAtLaunch_, model.recordsAtLaunch(), editable);
    showValue(resumesAfterAway_, model.resumesAfterAway(), editable);
    launch_->setNote(launchNote(model.recordsAtLaunch()));

    const QString& needs = model.services().desktop.needs;
    // A reason means recording is impossible: the warning names it, and the note gives the
    // desktop's own needs text, or a generic X11 line when that text is empty.
    if (const auto reason = model.screenUnavailableReason()) {
        status_->setText(*reason);
        status_->setSymbol(QStringLiteral("exclamationmark.triangle"));
        status_->setTone(Palette::warning);
        permission_->setNote(needs.isEmpty() ? tr("Recording needs an X11 session. Everything else in Quillory works "
                                                  "in any session.")
                                             : needs + QLatin1Char(' ') +
                                                   tr("Everything else in Quillory works on any desktop."));
    } else {
        // With no reason, recording is allowed; the note gives the desktop's needs text, or the
        // X11 line saying there is nothing to turn on.
        status_->setText(tr("Screen recording is allowed"));
        status_->setSymbol(QStringLiteral("checkmark.circle"));
        status_->setTone(Palette::live);
        permission_->setNote(needs.isEmpty() ? tr("An X11 session lets Quillory read the screen without asking, so "
                                                  "there is nothing to turn on.")
                                             : needs);
    }
}

}  // namespace quillory
