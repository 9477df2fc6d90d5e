// The whole content of the settings window: a pane of fixed size (760 × 580) with the sidebar
// of the five sections on the left and the chosen section under its heading on the right,
// scrolling when it is taller than the pane. It holds what the sections share: which section
// is shown, the two confirmations that guard the History section's destructive actions and the
// alert that tells how one of them failed, and the installed Ollama models as the
// Intelligence section last fetched them.
//
// The shell makes one for the application's model and shows it as the settings window:
//     auto* settings = new PreferencesView(AppModel::shared());
//     settings->show();   // a fixed-size top-level window titled "Quillory Settings"
#pragma once

#include "core/ollama/ollama.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;

namespace quillory {

class AppModel;
class Confirmation;
class Notice;
class SectionSidebar;

class PreferencesView : public QWidget {
    Q_OBJECT

public:
    // The sections in the order of the sidebar.
    enum class Section { general, recording, history, privacy, intelligence };
    static const std::array<Section, 5>& allSections();
    // "general", "recording", "history", "privacy", "intelligence".
    static QString rawValue(Section section);
    // The section whose raw value is exactly `raw` (letter case counts); none otherwise.
    static std::optional<Section> sectionWithRawValue(const QString& raw);
    // As sectionWithRawValue, and also "capture" for recording and "assistants" for
    // intelligence; none for none. The names "--snapshot-settings" takes.
    static std::optional<Section> sectionNamed(const std::optional<QString>& name);
    // The sidebar title and heading, and the sidebar's symbol.
    static QString title(Section section);
    static QString symbol(Section section);

    static constexpr int paneWidth = 760;
    static constexpr int paneHeight = 580;
    static constexpr int sidebarWidth = 186;
    static constexpr int contentMaxWidth = 620;

    // Starts at the section that "--snapshot-settings" names among the model's launch
    // options (in every mode), else at General.
    explicit PreferencesView(AppModel& model, QWidget* parent = nullptr);
    ~PreferencesView() override;

    AppModel& model() const { return model_; }

    Section section() const { return section_; }
    void setSection(Section section);
    // The view of a section, and the heading above the one shown.
    QWidget* sectionView(Section section) const;
    QLabel* heading() const { return heading_; }
    SectionSidebar* sidebar() const { return sidebar_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // The confirmations: raising one shows its alert ("Delete all history?" or "Remove
    // expired screenshots?"); either button closes it and clears the flag. The destructive
    // button starts the model's deletion or removal.
    bool deleteAll() const { return deleteAll_ != nullptr; }
    void setDeleteAll(bool shown);
    bool applyRetention() const { return applyRetention_ != nullptr; }
    void setApplyRetention(bool shown);
    Confirmation* deleteAllConfirmation() const { return deleteAll_; }
    Confirmation* applyRetentionConfirmation() const { return applyRetention_; }
    // The message of the removal's alert for a retention of `days` days.
    static QString retentionMessage(int days);
    // How the deletion or removal the owner confirmed here went wrong: an alert in front of
    // this window (the model's error message stands behind it, in the main window and the
    // tray). Closing it also clears that error message while it is still this one.
    void showFailure(const QString& title, const QString& message);
    // While shown; none otherwise.
    Notice* failureNotice() const { return failure_; }

    // The installed Ollama models, as the Intelligence section last fetched them; none until
    // fetched and when the server did not answer.
    const std::optional<std::vector<Ollama::Model>>& ollamaModels() const { return ollamaModels_; }
    void setOllamaModels(std::optional<std::vector<Ollama::Model>> models);

    QSize sizeHint() const override { return QSize(paneWidth, paneHeight); }

protected:
    // Tab goes from the section list through the shown section's controls as they read, top
    // to bottom, and round to the list, whatever order the controls were made in.
    bool focusNextPrevChild(bool next) override;

Q_SIGNALS:
    void sectionChanged(quillory::PreferencesView::Section section);
    void deleteAllChanged(bool shown);
    void applyRetentionChanged(bool shown);
    void ollamaModelsChanged();

private:
    // Shows section_: its row in the sidebar, its heading and view, scrolled to the top.
    void showSection();
    // Shows an alert kept in `slot` while it is up, announced through `changed`; `act` runs
    // when the owner confirms.
    void present(Confirmation* PreferencesView::*slot, const QString& title, const QString& message, const QString& action,
                 void (PreferencesView::*changed)(bool), std::function<void()> act);

    AppModel& model_;
    Section section_ = Section::general;
    SectionSidebar* sidebar_;
    QScrollArea* scroll_;
    QLabel* heading_;
    std::array<QWidget*, 5> sections_{};
    Confirmation* deleteAll_ = nullptr;
    Confirmation* applyRetention_ = nullptr;
    Notice* failure_ = nullptr;
    std::optional<std::vector<Ollama::Model>> ollamaModels_;
};

}  // namespace quillory
