// The written answer of the Ask lens in an accent-tinted card: a header with "Answer" and,
// while the answer is written, a small spinner; under it the answer with its citations as
// links (AnswerText, as tall as all its lines), or the failure, or what stands in for an answer
// not there yet. The answer can be selected and copied; a click on a citation emits
// linkActivated with the link. Following a growing answer costs what each piece adds.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <set>

namespace quillory {

class AnswerText;
class Label;
class Spinner;

class AnswerCard : public QWidget {
    Q_OBJECT

public:
    explicit AnswerCard(QWidget* parent = nullptr);

    // Shows the answer as written so far (with the failure of its writing, if any), linking the
    // citations of `entries` (the numbers of the evidence on screen). `revision` is the
    // writer's: while it stays the same the answer only grows.
    void follow(const QString& answer, std::uint64_t revision, bool writing, const std::optional<QString>& failure,
                const std::set<std::int64_t>& entries);
    // The numbers of all citations in the answer shown, whether they name evidence or not.
    const std::set<std::int64_t>& citedNumbers() const;

    // Parts for tests.
    AnswerText* answerText() const { return answer_; }
    Label* placeholderText() const { return placeholder_; }
    Spinner* spinner() const { return spinner_; }

Q_SIGNALS:
    void linkActivated(const QString& link);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Spinner* spinner_;
    // The failure, or the stand-in for an answer not written yet.
    Label* placeholder_;
    AnswerText* answer_;
};

}  // namespace quillory
