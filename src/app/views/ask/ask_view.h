// The Ask lens: the main pane while the lens is ask. Before any question it invites the owner
// to ask and offers three examples; after one it shows the written answer in a card, its
// citations of the evidence on screen as links, then the source line and one card per piece
// of evidence (or, with none, what to try instead; or, when the question could not be
// searched, why).
//
// It keeps no state of its own: everything follows the model and the answer writer. Each time
// the model's askCount changes while the lens is on screen it starts the writer on the asked
// question and its evidence. A citation link reveals the cited screenshot; the cards of the
// evidence the answer cites take their cited look. Following a growing answer costs what
// each piece adds, never the answer so far.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <set>
#include <vector>

class QScrollArea;

namespace quillory {

class Announcer;
class AnswerCard;
class AppModel;
class AskInvitation;
class Asker;
class EvidenceCard;
class InfoNote;
class Label;
class Spinner;

class AskView : public QWidget {
    Q_OBJECT

public:
    // The column's widest content, and the padding on each side of it.
    static constexpr int columnWidth = 780;
    static constexpr int sidePadding = 26;
    // Above the first row, as the other lenses' heading stands: clear of the top bar, with
    // room for the first card's shadow.
    static constexpr int topPadding = 24;

    AskView(AppModel& model, Asker& asker, QWidget* parent = nullptr);

    // "quillory-evidence://evidence/<number>": the link of a citation of that evidence.
    static QString evidenceLink(std::int64_t number);

    // Handles a link clicked in the lens: an evidence link whose number names a piece of the
    // evidence on screen reveals its screenshot. Any other link does nothing (false): nothing
    // here is ever opened outside the application.
    bool openLink(const QUrl& url);

    // Parts for tests.
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* column() const { return column_; }
    AskInvitation* invitation() const { return invitation_; }
    AnswerCard* answerCard() const { return answerCard_; }
    const Announcer* announcer() const { return announcer_; }
    // What screen readers are told of a finished answer: the answer itself, or, past this many
    // characters, that it is written and where to read it.
    static constexpr int longestSpokenAnswer = 1000;
    static QString spokenAnswer(const QString& answer);
    InfoNote* readinessNote() const { return readiness_; }
    QWidget* nothingFound() const { return nothingFound_; }
    // "The question could not be searched" and why (the model's askFailure()).
    QWidget* couldNotSearch() const { return couldNotSearch_; }
    Label* couldNotSearchReason() const { return couldNotSearchReason_; }
    Label* sourceLine() const { return sourceLine_; }
    const std::vector<EvidenceCard*>& cards() const { return cards_; }
    Spinner* spinner() const { return spinner_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // A title and a sentence under it, the way the lens says why there is nothing to show.
    QWidget* buildNotice(const QString& title, Label* detail);
    // Shows what the model and the writer hold now.
    void refresh();
    // One card per piece of evidence, in order, replacing the cards of an earlier question.
    void rebuildCards();
    void askCountChanged();
    void placeSpinner();
    // The writer's answer, unless it belongs to an earlier question (see askCountChanged).
    bool answerIsCurrent() const { return answerIsCurrent_; }

    AppModel& model_;
    Asker& asker_;
    QScrollArea* scroll_;
    QWidget* column_;
    AskInvitation* invitation_;
    InfoNote* readiness_;
    AnswerCard* answerCard_;
    QWidget* nothingFound_;
    Label* couldNotSearchReason_;
    QWidget* couldNotSearch_;
    Label* sourceLine_;
    std::vector<EvidenceCard*> cards_;
    Spinner* spinner_;
    Announcer* announcer_;
    // False once a question was answered with evidence while the lens was hidden: the writer
    // then still holds the answer to an earlier question, which must not stand over this one.
    bool answerIsCurrent_ = true;
};

}  // namespace quillory
