/*
 * Builds the empty pane, a first-run view and a message column (symbol, title, detail, three
 * buttons) inside a scroll area, and keeps it in step with the model. follow runs on every model
 * change and on each setFlags call that changes the flags. It gathers the model's state into
 * EmptyContent::Inputs, lets EmptyContent::of choose the wording and action, and shows at most one
 * of the prominent and bordered buttons. The chosen content is stored so that act carries out the
 * action that was shown when the button was clicked.
 */
#include "app/views/workspace/states/empty_state.h"

#include "app/look/fonts.h"
#include "app/look/label.h"
#include "app/look/symbols.h"
#include "app/model/app_model.h"
#include "app/views/workspace/states/first_run_view.h"
#include "app/views/workspace/states/spaced_text.h"
#include "app/views/workspace/states/state_items.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillory {
namespace {

// Gap between the column's items, and the page's top and bottom margin.
constexpr int spacing = 18;
constexpr int sideMargin = 24;
constexpr int symbolFont = 44;
constexpr int symbolRoom = 7;

}  // namespace

EmptyState::EmptyState(AppModel& model, WorkspaceState&, QWidget* parent)
    : QWidget(parent),
      model_(model),
      page_(new QWidget),
      firstRun_(new FirstRunView(model, page_)),
      message_(new QWidget(page_)),
      symbol_(new SymbolView(QString(), Palette::accent)),
      title_(new Label(QString(), 26, QFont::Medium)),
      detail_(new SpacedText(QString(), Fonts::system(14), Palette::secondary, 5)),
      prominent_(StateItems::prominentButton(QString())),
      bordered_(StateItems::borderedButton(tr("Show all history"))),
      plain_(StateItems::plainButton(tr("Show all history"))) {
    // The symbol's side follows a 44-point system font, and the view is fixed at its own hint so
    // the layout does not stretch it.
    symbol_->setSide(Fonts::symbolSize(Fonts::system(symbolFont)));
    symbol_->setFixedSize(symbol_->sizeHint());
    title_->setWrapping(true);
    title_->setAlignment(Qt::AlignCenter);

    auto* items = new QVBoxLayout(message_);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(spacing);
    items->addWidget(StateItems::padded(symbol_, 0, symbolRoom), 0, Qt::AlignHCenter);
    items->addWidget(title_);
    items->addWidget(detail_, 0, Qt::AlignHCenter);
    // All three buttons are always in the column; follow decides which of them are visible.
    for (QPushButton* button : {prominent_, bordered_, plain_}) items->addWidget(button, 0, Qt::AlignHCenter);

    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(sideMargin, spacing, sideMargin, spacing);
    column->setSpacing(spacing);
    // Stretches above and below centre the content vertically while the page is taller than it.
    column->addStretch(1);
    column->addWidget(firstRun_);
    column->addWidget(message_);
    column->addStretch(1);

    // Centred while it fits; scrolls once larger text or a low window leaves too little room.
    auto* scroll = new QScrollArea(this);
    // Not a stop of its own: Tab goes straight to the buttons, which it scrolls into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // Resizable so the page takes the viewport's height and the stretches can centre; with the
    // horizontal bar off, content is laid out to the pane's width.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the page paints a background, so the pane's own background shows
    // through.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(page_);
    page_->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // Both action buttons go to act, which reads the stored content; the plain button always shows
    // all history.
    connect(prominent_, &QPushButton::clicked, this, &EmptyState::act);
    connect(bordered_, &QPushButton::clicked, this, &EmptyState::act);
    connect(plain_, &QPushButton::clicked, this, &EmptyState::showAllHistory);
    connect(&model_, &AppModel::changed, this, &EmptyState::follow);
    follow();
}

void EmptyState::setFlags(const Flags& flags) {
    // Unchanged flags trigger no rebuild.
    if (flags == flags_) return;
    flags_ = flags;
    follow();
}

// The bordered button shows only for showAllHistory; for every other action, and for none, this
// returns the prominent one.
QPushButton* EmptyState::actionButton() const { return bordered_->isHidden() ? prominent_ : bordered_; }

void EmptyState::follow() {
    // With an empty library only the first-run view shows, and content_ is cleared so act does
    // nothing.
    firstRun_->setVisible(flags_.libraryEmpty);
    message_->setVisible(!flags_.libraryEmpty);
    if (flags_.libraryEmpty) {
        content_.reset();
        return;
    }
    EmptyContent::Inputs inputs;
    inputs.query = model_.query();
    inputs.day = model_.day();
    inputs.appFilter = model_.appFilter();
    inputs.days = model_.stats().days;
    inputs.dayMatches = model_.dayMatches();
    inputs.listedByMeaning = model_.listedByMeaning();
    inputs.meaningIsReady = model_.meaningIsReady();
    inputs.isRecording = model_.isRecording();
    inputs.unavailable = model_.whyHistoryIsUnavailable();
    inputs.browsable = model_.browsingWorks();
    inputs.asking = model_.lens() == Lens::ask;
    inputs.failure = model_.listFailure();
    inputs.now = model_.timers().now();
    const EmptyContent content = EmptyContent::of(inputs);

    symbol_->setName(content.symbol);
    title_->setText(content.title);
    detail_->setText(content.detail);
    using Action = EmptyContent::Action;
    // none shows no button, showAllHistory shows the bordered one, and each other action shows the
    // filled one; under searchByMeaning the plain "Show all history" is added.
    const bool offers = content.action != Action::none;
    const bool filled = offers && content.action != Action::showAllHistory;
    prominent_->setVisible(filled);
    bordered_->setVisible(offers && !filled);
    plain_->setVisible(content.action == Action::searchByMeaning);
    // Enabled state and tooltip are reset on every pass, since only some actions set them below.
    prominent_->setEnabled(true);
    prominent_->setToolTip(QString());
    switch (content.action) {
    case Action::searchAllHistory: prominent_->setText(tr("Search all history")); break;
    case Action::showAllApplications:
        prominent_->setText(tr("Show all applications"));
        // showAllApplications is chosen only with an application filter set, so appFilter holds a
        // value here.
        prominent_->setToolTip(tr("Stop showing only %1").arg(QString::fromStdString(*inputs.appFilter)));
        break;
    case Action::goToDay: prominent_->setText(tr("Go to %1").arg(content.goToLabel)); break;
    case Action::searchByMeaning:
        prominent_->setText(tr("Search by meaning"));
        prominent_->setToolTip(tr("Find the screenshots this was about, even if they never used these words"));
        // Disabled while a meaning search runs, so the button cannot be clicked again until it
        // ends.
        prominent_->setEnabled(!model_.isSearchingByMeaning());
        break;
    case Action::showAllHistory:
    case Action::none: break;
    }
    // Stored last, so act reads the action that matches the buttons just shown.
    content_ = content;
}

// The action of the row that applies now, read again at the click.
void EmptyState::act() {
    // Nothing is stored while the library is empty, so a click does nothing then.
    if (!content_) return;
    switch (content_->action) {
    // Clearing the day keeps the query, which then runs over all history.
    case EmptyContent::Action::searchAllHistory: model_.setDay(std::nullopt); break;
    case EmptyContent::Action::showAllApplications: model_.setAppFilter(std::nullopt); break;
    case EmptyContent::Action::goToDay: model_.setDay(content_->goTo); break;
    case EmptyContent::Action::searchByMeaning:
        // The search runs as a model task; the lambda captures a pointer to the model rather than
        // this view.
        ModelTask::start([model = &model_](CancelToken) { return model->searchByMeaning(); });
        break;
    case EmptyContent::Action::showAllHistory: showAllHistory(); break;
    case EmptyContent::Action::none: break;
    }
}

// Each assignment schedules a refresh that the next one replaces: one refresh in the end.
void EmptyState::showAllHistory() {
    model_.setDay(std::nullopt);
    model_.setQuery(QString());
    model_.setAppFilter(std::nullopt);
}

}  // namespace quillory
