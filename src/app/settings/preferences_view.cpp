/*
 * Builds the settings window as a fixed-size row: a sidebar, a vertical divider, and a scrolling
 * page. The page's column holds a heading and all five section views, and only the chosen view is
 * visible. Each Section has a raw name, a title and a symbol. sectionView indexes sections_ by the
 * enum's numeric value, so the constructor must create the views in enum order. The view also owns
 * the destructive confirmations and failure notices. Each open confirmation sits in a member slot
 * and raises its changed signal, and its action runs through ModelTask. It also holds the shared
 * Ollama model list, which setOllamaModels replaces.
 */
#include "app/settings/preferences_view.h"

#include "app/look/fitting_minimum.h"
#include "app/look/fonts.h"
#include "app/look/label.h"
#include "app/look/tab_order.h"
#include "app/look/surfaces.h"
#include "app/model/app_model.h"
#include "app/model/model_task.h"
#include "app/model/snapshot.h"
#include "app/settings/excluded_app_lookup.h"
#include "app/settings/general_section.h"
#include "app/settings/history_section.h"
#include "app/settings/intelligence_section.h"
#include "app/settings/privacy_section.h"
#include "app/settings/recording_section.h"
#include "app/settings/section_sidebar.h"
#include "app/views/common/confirmation.h"
#include "app/views/common/divider.h"
#include "app/views/workspace/window_material.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quillory {
namespace {

// The insets of the content column, and the room between the heading and the section.
constexpr int sideInset = 22;
constexpr int topInset = 22;
constexpr int bottomInset = 28;
constexpr int headingGap = 20;

// Removing expired screenshots ends with fresh totals: the refresh waits for the removal.
QCoro::Task<> removeExpired(AppModel* model, QPointer<PreferencesView> view) {
    // The removal's failure is kept while the refresh runs, and the refresh happens whether or not
    // the removal failed. The QPointer goes null if the view is destroyed during either wait, and
    // then no notice is shown.
    const std::optional<QString> failure = co_await model->applyRetention(true);
    co_await model->refresh();
    if (failure && view) view->showFailure(PreferencesView::tr("Could not remove expired history"), *failure);
}

QCoro::Task<> deleteEverything(AppModel* model, QPointer<PreferencesView> view) {
    const std::optional<QString> failure = co_await model->deleteAll();
    // The notice is shown only if the deletion reported a failure and the view still exists.
    if (failure && view) view->showFailure(PreferencesView::tr("Could not delete history"), *failure);
}

}  // namespace

const std::array<PreferencesView::Section, 5>& PreferencesView::allSections() {
    // A function-local static, built once on first use.
    static const std::array<Section, 5> sections = {Section::general, Section::recording, Section::history,
                                                    Section::privacy, Section::intelligence};
    return sections;
}

QString PreferencesView::rawValue(Section section) {
    switch (section) {
    case Section::general: return QStringLiteral("general");
    case Section::recording: return QStringLiteral("recording");
    case Section::history: return QStringLiteral("history");
    case Section::privacy: return QStringLiteral("privacy");
    case Section::intelligence: return QStringLiteral("intelligence");
    }
    // Reached only for a value outside the named enumerators.
    return {};
}

// A linear search over the five sections. An unknown raw name gives nullopt.
std::optional<PreferencesView::Section> PreferencesView::sectionWithRawValue(const QString& raw) {
    for (const Section section : allSections())
        if (rawValue(section) == raw) return section;
    return std::nullopt;
}

std::optional<PreferencesView::Section> PreferencesView::sectionNamed(const std::optional<QString>& name) {
    if (!name) return std::nullopt;
    // "capture" and "assistants" are accepted as other names. For example, "capture" gives
    // recording, "history" gives history through the raw names, and "x" gives nullopt.
    if (*name == QLatin1String("capture")) return Section::recording;
    if (*name == QLatin1String("assistants")) return Section::intelligence;
    return sectionWithRawValue(*name);
}

QString PreferencesView::title(Section section) {
    switch (section) {
    case Section::general: return tr("General");
    case Section::recording: return tr("Recording");
    case Section::history: return tr("History");
    case Section::privacy: return tr("Privacy");
    case Section::intelligence: return tr("Intelligence");
    }
    return {};
}

QString PreferencesView::symbol(Section section) {
    switch (section) {
    case Section::general: return QStringLiteral("gearshape");
    case Section::recording: return QStringLiteral("record.circle");
    case Section::history: return QStringLiteral("clock");
    case Section::privacy: return QStringLiteral("hand.raised");
    case Section::intelligence: return QStringLiteral("sparkles");
    }
    return {};
}

PreferencesView::PreferencesView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), sidebar_(new SectionSidebar), scroll_(new QScrollArea),
      heading_(new Label(QString(), 19, QFont::DemiBold)) {
    setWindowTitle(tr("Quillory Settings"));
    // Larger text takes a larger window, as far as the screen has room.
    const QSize room = screen() ? screen()->availableGeometry().size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFixedSize(FittingMinimum::of(QSize(Fonts::scaled(paneWidth), Fonts::scaled(paneHeight)),
                                    QSize(paneWidth, paneHeight), room));
    // Escape closes the settings window (an open list or confirmation takes its own Escape).
    auto* close = new QAction(tr("Close"), this);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    // The shortcut works while focus is anywhere inside this widget.
    close->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(close, &QAction::triggered, this, [this] {
        // When the view is embedded rather than its own window, Escape does nothing.
        if (isWindow()) this->close();
    });
    addAction(close);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* side = new WindowMaterial;
    // Larger text widens the sidebar only as far as its titles need: the room goes to the
    // sections, whose rows grow taller instead.
    side->setFixedWidth(std::clamp(SectionSidebar::neededWidth(), sidebarWidth, std::max(sidebarWidth, Fonts::scaled(sidebarWidth))));
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 12, 0, 12);
    sideColumn->addWidget(sidebar_);
    row->addWidget(side);
    row->addWidget(new Divider(Qt::Vertical));

    // Not a stop of its own: Tab goes straight to what it holds, which it scrolls into view.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Resizable so the page always fills the viewport's width, since there is no horizontal
    // scrolling.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setBackgroundRole(QPalette::Window);
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Window);
    auto* centring = new QHBoxLayout(page);
    // Panels keep room for their cards' shadows inside themselves: the cards, and the
    // heading, stand sideInset from the edges.
    centring->setContentsMargins(sideInset - Panel::shadowRoom(), topInset, sideInset - Panel::shadowRoom(), bottomInset);
    centring->setSpacing(0);
    auto* column = new QWidget;
    // The cards' content width plus the shadow room on both sides.
    column->setMaximumWidth(Fonts::scaled(contentMaxWidth) + 2 * Panel::shadowRoom());
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The left inset lines the heading up with the cards inside their panels.
    heading_->setContentsMargins(Panel::shadowRoom(), 0, 0, 2);
    heading_->setAccessibleName(QString());
    stack->addWidget(heading_);
    stack->addSpacing(headingGap);

    // Order must follow the Section enum, because sectionView looks views up by its numeric value.
    sections_ = {new GeneralSection(model_), new RecordingSection(model_), new HistorySection(model_, *this),
                 new PrivacySection(model_, ExcludedAppLookup::shared()), new IntelligenceSection(model_, *this)};
    // All views start hidden; showSection reveals one.
    for (QWidget* view : sections_) {
        view->hide();
        stack->addWidget(view);
    }
    // The stretch keeps short sections at the top of the page.
    stack->addStretch(1);
    centring->addWidget(column, 1, Qt::AlignTop);
    centring->addStretch(0);
    scroll_->setWidget(page);
    row->addWidget(scroll_, 1);

    connect(sidebar_, &SectionSidebar::chosen, this, &PreferencesView::setSection);
    // A section named by the --snapshot-settings argument opens first. If no name is given or
    // sectionNamed does not recognise it, general is used.
    section_ =
        sectionNamed(Snapshot::value(QStringLiteral("--snapshot-settings"), model_.services().arguments)).value_or(Section::general);
    showSection();
}

PreferencesView::~PreferencesView() = default;

void PreferencesView::setSection(Section section) {
    // Choosing the current section again does nothing: no scroll reset and no signal.
    if (section == section_) return;
    section_ = section;
    showSection();
    Q_EMIT sectionChanged(section);
}

void PreferencesView::showSection() {
    sidebar_->select(section_);
    // Exactly one section view is visible afterwards.
    for (const Section each : allSections()) sectionView(each)->setVisible(each == section_);
    heading_->setText(title(section_));
    // Each switch starts at the top of the page.
    scroll_->verticalScrollBar()->setValue(0);
}

bool PreferencesView::focusNextPrevChild(bool next) {
    // Qt's default focus chain is used only when TabOrder::move does not take the step.
    return TabOrder::move({sidebar_, scroll_->widget()}, next) || QWidget::focusNextPrevChild(next);
}

// Relies on the enum values being 0 to 4 in sections_ order.
QWidget* PreferencesView::sectionView(Section section) const { return sections_[static_cast<std::size_t>(section)]; }

QString PreferencesView::retentionMessage(int days) {
    // The singular sentence for exactly one day; any other count uses the plural.
    if (days == 1) return tr("Screenshots older than 1 day and their text will be permanently removed.");
    return tr("Screenshots older than %1 days and their text will be permanently removed.").arg(days);
}

void PreferencesView::setDeleteAll(bool shown) {
    // Asking for the state it is already in is a no-op.
    if (shown == deleteAll()) return;
    if (!shown) {
        // reject() emits finished, and present's handler then clears the slot and lowers the flag.
        deleteAll_->reject();
        return;
    }
    present(&PreferencesView::deleteAll_, tr("Delete all history?"),
            tr("Recording will stop. All saved screenshots and recognized text will be permanently removed."),
            tr("Delete All History"), &PreferencesView::deleteAllChanged,
            [model = &model_, view = QPointer(this)] {
                // The cancel token is not passed on, so the deletion runs to its end.
                ModelTask::start([model, view](CancelToken) { return deleteEverything(model, view); });
            });
}

void PreferencesView::setApplyRetention(bool shown) {
    if (shown == applyRetention()) return;
    if (!shown) {
        applyRetention_->reject();
        return;
    }
    // The day count is read when the alert opens, not when it is accepted.
    present(&PreferencesView::applyRetention_, tr("Remove expired screenshots?"), retentionMessage(model_.retentionDays()),
            tr("Remove Expired History"), &PreferencesView::applyRetentionChanged,
            [model = &model_, view = QPointer(this)] {
                ModelTask::start([model, view](CancelToken) { return removeExpired(model, view); });
            });
}

void PreferencesView::present(Confirmation* PreferencesView::*slot, const QString& title, const QString& message,
                              const QString& action, void (PreferencesView::*changed)(bool), std::function<void()> act) {
    auto* confirmation = new Confirmation(title, message, action, this);
    // The slot holds the open confirmation, so deleteAll() and applyRetention() can tell it is
    // shown.
    this->*slot = confirmation;
    // Either button closes the alert and lowers its flag (finished comes before accepted, so
    // the flag is down before the model is asked); the destructive one also acts.
    connect(confirmation, &QDialog::finished, this, [this, confirmation, slot, changed] {
        this->*slot = nullptr;
        // Deleted later because finished is still being emitted by this dialog.
        confirmation->deleteLater();
        Q_EMIT(this->*changed)(false);
    });
    connect(confirmation, &QDialog::accepted, this, std::move(act));
    confirmation->open();
    // The flag is raised only after the alert is opened.
    Q_EMIT(this->*changed)(true);
}

void PreferencesView::showFailure(const QString& title, const QString& message) {
    // The message without the words the title already says.
    QString shown = message;
    // For example, with title "Could not delete history" and message "Could not delete history:
    // disk full", the notice shows "disk full".
    if (shown.startsWith(title + QStringLiteral(": "))) shown = shown.mid(title.size() + 2);
    // A newer failure replaces the notice still on screen. Deleting a null pointer is harmless.
    delete failure_;
    auto* notice = new Notice(title, shown, this);
    failure_ = notice;
    // Read here, it need not also wait to be dismissed in the main window and the tray.
    connect(notice, &QDialog::finished, this, [this, notice, message] {
        // Compared with the full message, not the shortened one, because that is what the model
        // holds. A different error set meanwhile is left alone.
        if (model_.errorMessage() == message) model_.setErrorMessage(std::nullopt);
        // failure_ may already point to a newer notice, which must not be forgotten.
        if (failure_ == notice) failure_ = nullptr;
        notice->deleteLater();
    });
    notice->open();
}

void PreferencesView::setOllamaModels(std::optional<std::vector<Ollama::Model>> models) {
    // nullopt is stored too, meaning no list is held. The signal fires even if the list is
    // unchanged.
    ollamaModels_ = std::move(models);
    Q_EMIT ollamaModelsChanged();
}

}  // namespace quillory
