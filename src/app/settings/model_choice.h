// The row that chooses one of the local Ollama server's installed models by name. Its picker
// offers "Choose…" (no model), each installed model by its label, and, when the chosen name
// is not installed, that name marked " — not installed", so the picker always shows the
// setting. A chosen name that is not installed also gets a warning under the row that says
// how to install it. Nothing here checks or downloads a model.
//
//   auto* choice = new ModelChoice(tr("Model"), tr("A subtitle."));
//   choice->showChoice(installed, model.ollamaModel());         // reports nothing
//   connect(choice, &ModelChoice::chosen, &model, &AppModel::setOllamaModel);
#pragma once

#include "core/ollama/ollama.h"

#include <QComboBox>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace quillory {

class Note;
class Row;
class RowDivider;

class ModelChoice : public QWidget {
    Q_OBJECT

public:
    // The picker is named by the title for assistive technologies.
    ModelChoice(const QString& title, const std::optional<QString>& subtitle, QWidget* parent = nullptr);

    // Whether a chosen name (not empty) is missing from the installed models (exact comparison).
    static bool missing(const std::vector<Ollama::Model>& installed, const QString& chosen);
    // The warning under the row for a chosen name that is not installed.
    static QString missingWarning(const QString& chosen);

    // Shows the installed models and the chosen name without reporting a choice.
    void showChoice(const std::vector<Ollama::Model>& installed, const QString& chosen);

    Row* row() const { return row_; }
    QComboBox* picker() const { return picker_; }
    // The warning under the row, shown while the chosen name is not installed.
    Note* warning() const { return warning_; }

Q_SIGNALS:
    // The owner picked an entry: the model's name, empty for "Choose…".
    void chosen(const QString& name);

private:
    QComboBox* picker_;
    Row* row_;
    RowDivider* warningDivider_;
    Note* warning_;
    // What the picker was last built for.
    std::optional<std::vector<Ollama::Model>> shownInstalled_;
    QString shownChosen_;
};

// A picker whose current entry is elided in the middle when it is wider than the picker, so a
// long model name keeps its start and its size instead of being cut off.
class ElidingPicker : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillory
