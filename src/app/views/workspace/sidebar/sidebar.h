// The sidebar of the workspace window, standing on the window's sidebar column (224 wide),
// top to bottom:
//
//   drag strip, as high as the top bar
//   "Today" and "All history"
//   while the library holds screenshots: the month calendar, a divider, "Applications" and a
//   scrolling list of "All applications" and one row per application of the totals
//   a flexible space (at least 16)
//   footer: the recording line, the status (only when it is not the idle "Recording is off";
//   in its place why recording cannot start, where it cannot) and the stored size (not while
//   the history cannot be read and its totals say 0)
//
// It keeps nothing of its own: rows assign the model's day or application filter, and every
// change the model announces updates the rows. The calendar is built anew, at this month,
// each time the library section comes back.
#pragma once

#include <QWidget>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace quillory {

class AppModel;
class CalendarPanel;
class Label;
class RecordingLine;
class SidebarRow;
class WorkspaceState;

class Sidebar : public QWidget {
    Q_OBJECT

public:
    Sidebar(AppModel& model, WorkspaceState& state, QWidget* parent = nullptr);

    // "No screenshots yet", "1 screenshot · 4.7 MB", "1,234 screenshots · …".
    static QString storageText(std::int64_t count, const QString& storageLabel);

    SidebarRow* todayRow() const { return today_; }
    SidebarRow* allHistoryRow() const { return allHistory_; }
    // The library section, and its parts while it is there.
    QWidget* librarySection() const { return library_; }
    CalendarPanel* calendar() const { return calendar_; }
    SidebarRow* allApplicationsRow() const { return allApplications_; }
    const std::vector<SidebarRow*>& applicationRows() const { return applications_; }
    QScrollArea* applicationList() const { return applicationList_; }
    RecordingLine* recordingLine() const { return recordingLine_; }
    Label* statusLine() const { return status_; }
    Label* storageLine() const { return storage_; }
    QWidget* storageRow() const { return storageRow_; }

private:
    QWidget* buildLibrarySection();
    QWidget* buildFooter();
    // Every row's selection, the library section and the footer for the model now.
    void refresh();
    void showLibrary(bool shown);
    // One row per application name of the totals, in their order.
    void rebuildApplications();
    void chooseApplication(const std::string& name);

    AppModel& model_;
    QVBoxLayout* column_ = nullptr;
    SidebarRow* today_ = nullptr;
    SidebarRow* allHistory_ = nullptr;
    QWidget* library_ = nullptr;
    QVBoxLayout* calendarBox_ = nullptr;
    CalendarPanel* calendar_ = nullptr;
    QScrollArea* applicationList_ = nullptr;
    QVBoxLayout* applicationRows_ = nullptr;
    SidebarRow* allApplications_ = nullptr;
    std::vector<SidebarRow*> applications_;
    // The names and bundles the rows were built from.
    std::vector<std::string> shownApps_;
    std::map<std::string, std::string> shownBundles_;
    bool libraryShown_ = false;
    QSpacerItem* gap_ = nullptr;
    RecordingLine* recordingLine_ = nullptr;
    Label* status_ = nullptr;
    QWidget* storageRow_ = nullptr;
    Label* storage_ = nullptr;
};

}  // namespace quillory
