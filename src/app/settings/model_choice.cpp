/*
 * Builds the model row: a fixed-width eliding picker inside a Row, with a warning Note and its
 * divider stacked beneath it and hidden until needed. showChoice rebuilds the picker's entries
 * only when the installed list or the chosen name differs from what it was last built for. It
 * blocks the picker's signals while doing so, so a rebuild reports no choice. The warning is
 * updated on every call. A choice reaches the owner only through the picker's activated signal,
 * which sends the entry's data (the model name) rather than its label.
 */
#include "app/settings/model_choice.h"

#include "app/look/surfaces.h"

#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>

namespace quillory {
namespace {

// A fixed width makes long labels elide instead of widening the row.
constexpr int pickerWidth = 230;

// Names compared byte for byte: the picker stands for the exact names it was built with.
bool sameModels(const std::vector<Ollama::Model>& a, const std::vector<Ollama::Model>& b) {
    // The four-range std::equal also compares lengths, so lists of different sizes differ. Bytes
    // count as well as names.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Ollama::Model& x, const Ollama::Model& y) {
        return x.name == y.name && x.bytes == y.bytes;
    });
}

}  // namespace

ModelChoice::ModelChoice(const QString& title, const std::optional<QString>& subtitle, QWidget* parent)
    : QWidget(parent), picker_(new ElidingPicker), warningDivider_(new RowDivider),
      warning_(new Note(QString(), QStringLiteral("exclamationmark.circle"), Palette::warning)) {
    picker_->setFixedWidth(pickerWidth);
    picker_->setAccessibleName(title);
    row_ = new Row(title, subtitle, picker_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(row_);
    column->addWidget(warningDivider_);
    column->addWidget(warning_);
    warningDivider_->hide();
    warning_->hide();
    // activated fires for the user's pick, not for setCurrentIndex. The data sent is empty for
    // "Choose…" and the chosen name itself for the not-installed entry.
    connect(picker_, &QComboBox::activated, this, [this](int index) { Q_EMIT chosen(picker_->itemData(index).toString()); });
}

bool ModelChoice::missing(const std::vector<Ollama::Model>& installed, const QString& chosen) {
    // An empty name means nothing is chosen, which is never missing. With nothing installed, ""
    // gives false and "x" gives true.
    if (chosen.isEmpty()) return false;
    const std::string name = chosen.toStdString();
    return std::none_of(installed.begin(), installed.end(), [&name](const Ollama::Model& model) { return model.name == name; });
}

QString ModelChoice::missingWarning(const QString& chosen) {
    // Both placeholders take the same name, once as prose and once inside the command.
    return tr("%1 is not among the models Ollama has. Install it with `ollama pull %2`, or choose another.").arg(chosen, chosen);
}

void ModelChoice::showChoice(const std::vector<Ollama::Model>& installed, const QString& chosen) {
    const bool isMissing = missing(installed, chosen);
    // Rebuilt only when something changed, so an open list is not pulled from under the owner.
    if (!shownInstalled_ || !sameModels(*shownInstalled_, installed) || shownChosen_ != chosen) {
        const QSignalBlocker quiet(picker_);
        picker_->clear();
        picker_->addItem(tr("Choose\u2026"), QString());
        for (const Ollama::Model& model : installed) {
            // A nameless model cannot be chosen by its name: "Choose…" stands for the empty one.
            if (model.name.empty()) continue;
            picker_->addItem(QString::fromStdString(model.label()), QString::fromStdString(model.name));
        }
        if (isMissing) picker_->addItem(tr("%1 \u2014 not installed").arg(chosen), chosen);
        // An empty chosen name finds "Choose…" at index 0. A missing name finds the entry added
        // just above.
        picker_->setCurrentIndex(picker_->findData(chosen));
        shownInstalled_ = installed;
        shownChosen_ = chosen;
    }
    // Text and visibility are set on every call, even when the picker was left as it was.
    warning_->setText(isMissing ? missingWarning(chosen) : QString());
    warningDivider_->setVisible(isMissing);
    warning_->setVisible(isMissing);
}

void ElidingPicker::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The label is drawn a pixel in from each side of the edit field.
    const int room = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width() - 2;
    // Middle elision keeps both the start and the end of the name.
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, room);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace quillory
