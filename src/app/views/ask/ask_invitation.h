// What the Ask lens shows before any question: a heading that says what asking does, three
// example questions to ask with one click, and, while no answer engine is ready, why answers
// will not be written.
#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace quillory {

class InfoNote;

// One example question: an arrow and the question on a rounded panel spanning the column.
class ExampleButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ExampleButton(const QString& question, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // The ring shows only for focus that came from the keyboard.
    bool keyboardFocus_ = false;
};

class AskInvitation : public QWidget {
    Q_OBJECT

public:
    explicit AskInvitation(QWidget* parent = nullptr);

    // The three example questions, translated once.
    static const QStringList& examples();

    // The sentence shown under the examples; none while an engine is ready.
    void setReadiness(const std::optional<QString>& sentence);
    InfoNote* readinessNote() const { return readiness_; }
    const QList<ExampleButton*>& exampleButtons() const { return buttons_; }

Q_SIGNALS:
    void exampleChosen(const QString& question);

private:
    QList<ExampleButton*> buttons_;
    InfoNote* readiness_;
};

}  // namespace quillory
