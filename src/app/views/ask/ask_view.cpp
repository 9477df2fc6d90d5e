#include "app/views/ask/ask_view.h"

#include "app/look/announcer.h"
#include "app/look/fonts.h"
#include "app/look/label.h"
#include "app/look/look.h"
#include "app/look/palette.h"
#include "app/model/app_model.h"
#include "app/model/asker.h"
#include "app/model/model_task.h"
#include "app/views/ask/answer_card.h"
#include "app/views/ask/ask_invitation.h"
#include "app/views/ask/evidence_card.h"
#include "app/views/ask/info_note.h"
#include "app/views/ask/source_line.h"
#include "app/views/common/spinner.h"
#include "app/views/pictures/stored_picture.h"
#include "core/store/history_store.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quillory {
namespace {

const QString evidenceScheme = QStringLiteral("quillory-evidence");

// The rows of the column before the cards: invitation, readiness, answer, nothing found, could
// not search and source line.
constexpr int rowsBeforeCards = 6;

// The scroll area's content: the column at its leading edge, as wide as the pane up to its
// widest, and as tall as its rows are at that width.
class ColumnPage : public QWidget {
public:
    ColumnPage(QWidget* column, int widest) : column_(column), widest_(widest) {
        column->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override {
        const int width = std::min(column_->sizeHint().width(), widest_);
        return QSize(width, heightForWidth(width));
    }
    // Any height will do: the rows' height comes from the width (heightForWidth).
    QSize minimumSizeHint() const override { return QSize(column_->minimumSizeHint().width(), 0); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return column_->heightForWidth(std::min(width, widest_)); }

protected:
    void resizeEvent(QResizeEvent*) override { column_->setGeometry(0, 0, std::min(width(), widest_), height()); }
    // The column, which no layout of ours holds, has grown or shrunk (a longer answer, other
    // cards): the scroll area must measure this page again, or the column's end is cut off.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) updateGeometry();
        return QWidget::event(event);
    }

private:
    QWidget* column_;
    int widest_;
};

}  // namespace

AskView::AskView(AppModel& model, Asker& asker, QWidget* parent)
    : QWidget(parent), model_(model), asker_(asker), scroll_(new QScrollArea(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
    // Not a stop of its own: Tab goes straight to what it holds, which it scrolls into view.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);

    column_ = new QWidget;
    auto* page = new ColumnPage(column_, columnWidth + 2 * sidePadding);

    auto* rows = new QVBoxLayout(column_);
    rows->setContentsMargins(sidePadding, topPadding, sidePadding, 40);
    rows->setSpacing(20);

    invitation_ = new AskInvitation(column_);
    invitation_->setContentsMargins(0, 8, 0, 0);
    connect(invitation_, &AskInvitation::exampleChosen, this, [this](const QString& question) {
        model_.setQuestion(question);
        ModelTask::start([model = &model_](CancelToken) { return model->ask(); });
    });
    rows->addWidget(invitation_);

    readiness_ = new InfoNote({}, column_);
    rows->addWidget(readiness_);
    answerCard_ = new AnswerCard(column_);
    connect(answerCard_, &AnswerCard::linkActivated, this, [this](const QString& link) { openLink(QUrl(link)); });
    rows->addWidget(answerCard_);
    auto* tryInstead = new Label(tr("Try the words you would have seen on the screen rather than the words you would "
                                    "use to describe it. A day or an application chosen on the left also narrows the "
                                    "search."),
                                 Fonts::size(Fonts::TextStyle::callout), QFont::Normal, Palette::secondary);
    nothingFound_ = buildNotice(tr("Nothing in your history mentions this"), tryInstead);
    rows->addWidget(nothingFound_);
    couldNotSearchReason_ =
        new Label(QString(), Fonts::size(Fonts::TextStyle::callout), QFont::Normal, Palette::secondary);
    couldNotSearch_ = buildNotice(tr("The question could not be searched"), couldNotSearchReason_);
    rows->addWidget(couldNotSearch_);
    sourceLine_ = new Label({}, Fonts::size(Fonts::TextStyle::caption), QFont::Normal, Palette::secondary,
                            column_);
    sourceLine_->setWrapping(true);
    rows->addWidget(sourceLine_);
    rows->addStretch(1);
    scroll_->setWidget(page);

    spinner_ = new Spinner(Spinner::Size::regular, this);
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    announcer_ = new Announcer(this);
    spinner_->hide();

    connect(&model_, &AppModel::evidenceChanged, this, &AskView::rebuildCards);
    // The cards tell their times in the zone they were made in; where the owner has read to stays.
    connect(&model_, &AppModel::timeZoneChanged, this, [this] {
        const int kept = scroll_->verticalScrollBar()->value();
        rebuildCards();
        refresh();
        scroll_->verticalScrollBar()->setValue(kept);
    });
    connect(&model_, &AppModel::askCountChanged, this, &AskView::askCountChanged);
    connect(&model_, &AppModel::changed, this, &AskView::refresh);
    connect(&asker_, &Asker::changed, this, &AskView::refresh);
    connect(&Look::instance(), &Look::appearanceChanged, this, &AskView::refresh);
    rebuildCards();
    refresh();
}

QString AskView::spokenAnswer(const QString& answer) {
    if (answer.size() <= longestSpokenAnswer) return answer;
    return tr("The answer is written. It is long: read it in the Answer card.");
}

QWidget* AskView::buildNotice(const QString& title, Label* detail) {
    auto* block = new QWidget(column_);
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);
    lines->addWidget(new Label(title, 15, QFont::Medium, Palette::primary, block));
    detail->setParent(block);
    detail->setWrapping(true);
    lines->addWidget(detail);
    return block;
}

QString AskView::evidenceLink(std::int64_t number) {
    return evidenceScheme + QStringLiteral("://evidence/") + QString::number(number);
}

bool AskView::openLink(const QUrl& url) {
    if (url.scheme() != evidenceScheme) return false;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(last).hasMatch()) return false;
    bool inRange = false;
    const qint64 number = last.toLongLong(&inRange);
    if (!inRange) return false;
    for (const Evidence& entry : model_.evidence()) {
        if (entry.number != number) continue;
        const Memory memory = entry.memory;
        model_.reveal(memory);
        return true;
    }
    return false;
}

void AskView::rebuildCards() {
    auto* rows = static_cast<QVBoxLayout*>(column_->layout());
    for (EvidenceCard* card : cards_) {
        rows->removeWidget(card);
        card->deleteLater();
    }
    cards_.clear();
    const std::set<std::int64_t> citedNumbers = answerIsCurrent_ ? answerCard_->citedNumbers() : std::set<std::int64_t>{};
    const std::optional<std::filesystem::path> images =
        model_.store() ? std::optional(model_.store()->images()) : std::nullopt;
    int index = rowsBeforeCards;
    for (const Evidence& entry : model_.evidence()) {
        auto* card = new EvidenceCard(entry, citedNumbers.contains(entry.number),
                                      StoredPicture::url(images, entry.memory.filename), model_.vault(),
                                      [model = &model_, memory = entry.memory] { model->reveal(memory); }, column_);
        rows->insertWidget(index++, card);
        cards_.push_back(card);
    }
    // A new question's answer starts at the top.
    scroll_->verticalScrollBar()->setValue(0);
}

void AskView::askCountChanged() {
    if (!isVisible()) {
        answerIsCurrent_ = false;
        refresh();
        return;
    }
    answerIsCurrent_ = true;
    // A new answer starts at the top, even to the question asked before.
    scroll_->verticalScrollBar()->setValue(0);
    asker_.ask(model_.askedQuestion(), model_.evidence(), model_.answerSource());
}

void AskView::refresh() {
    const bool asked = !model_.askedQuestion().isEmpty();
    const Asker::Readiness readiness = Asker::readiness(model_.answerSource());
    const AppModel::EvidenceList& evidence = model_.evidence();
    // A question that could not be searched has nothing found and nothing to answer from:
    // only why it could not be searched is said.
    const std::optional<QString> searchFailure = asked ? model_.askFailure() : std::nullopt;

    invitation_->setVisible(!asked);
    invitation_->setReadiness(readiness.notReady);

    readiness_->setVisible(asked && !searchFailure && !readiness.isReady());
    if (readiness.notReady) readiness_->setText(*readiness.notReady);
    couldNotSearch_->setVisible(searchFailure.has_value());
    if (searchFailure) couldNotSearchReason_->setTextWrappingAnywhere(*searchFailure);

    static const QString none;
    const QString& answer = answerIsCurrent_ ? asker_.answer() : none;
    // A card with nothing to show yet (no answer, no failure, not writing) stays hidden; with
    // nothing found it says there is no answer yet.
    const bool writing = answerIsCurrent_ && asker_.isWriting();
    const bool failed = answerIsCurrent_ && asker_.failure().has_value();
    const bool answering = asked && readiness.isReady();
    const bool showsCard = answering && !searchFailure && (writing || failed || !answer.isEmpty() || evidence.empty());
    // Hidden with the keyboard's focus in it, the card would hand the focus on to a card of the
    // evidence, which the lens would scroll to: a new question would open far down.
    QWidget* focused = QApplication::focusWidget();
    if (!showsCard && focused && answerCard_->isAncestorOf(focused)) focused->clearFocus();
    answerCard_->setVisible(showsCard);
    if (answering) {
        std::set<std::int64_t> entries;
        for (const Evidence& entry : evidence) entries.insert(entry.number);
        answerCard_->follow(answer, asker_.answerRevision(), writing, answerIsCurrent_ ? asker_.failure() : std::nullopt,
                            entries);
    }

    nothingFound_->setVisible(asked && !searchFailure && evidence.empty());
    // Said to screen readers once: the finished answer (only that it is written, when it is too
    // long to hear out), that it could not be written and why, that nothing was found, or that
    // the question could not be searched and why.
    if (!asked) announcer_->say({});
    else if (searchFailure) announcer_->say(tr("The question could not be searched. %1").arg(*searchFailure));
    else if (evidence.empty()) announcer_->say(tr("Nothing in your history mentions this"));
    else if (failed) announcer_->say(*asker_.failure());
    else if (answerIsCurrent_ && !asker_.isWriting() && !answer.isEmpty()) announcer_->say(spokenAnswer(answer));
    sourceLine_->setVisible(asked && !evidence.empty());
    if (asked && !evidence.empty()) {
        sourceLine_->setText(SourceLine::text(evidence.size(), model_.askedDay(), model_.askedApp(), model_.timers().now()));
    }
    // The citations the card shows, found as the answer came in.
    const std::set<std::int64_t> citedNumbers = answering ? answerCard_->citedNumbers() : std::set<std::int64_t>{};
    for (EvidenceCard* card : cards_) {
        card->setVisible(asked);
        card->setCited(citedNumbers.contains(card->item().number));
    }

    spinner_->setVisible(model_.isSearchingForAnswer() && !asked);
    spinner_->raise();
}

void AskView::placeSpinner() {
    const QSize side = spinner_->sizeHint();
    spinner_->setGeometry(QRect(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side));
}

void AskView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSpinner();
}

}  // namespace quillory
