// The written answer of the Ask lens in an accent-tinted card: a header with "Answer" and,
// while the answer is written, a small spinner; under it the answer with its citations as
// links, or the failure, or what stands in for an answer not there yet. The answer can be
// selected and copied; a click on a citation emits linkActivated with the link.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <set>

class QLabel;

namespace quillory {

class Label;
class Spinner;

class AnswerCard : public QWidget {
    Q_OBJECT

public:
    explicit AnswerCard(QWidget* parent = nullptr);

    // Shows the answer as written so far (with the failure of its writing, if any), linking the
    // citations of `entries` (the numbers of the evidence on screen).
    void follow(const QString& answer, bool writing, const std::optional<QString>& failure,
                const std::set<std::int64_t>& entries);

    // Parts for tests.
    QLabel* answerText() const { return answer_; }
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
    QLabel* answer_;
};

}  // namespace quillory
