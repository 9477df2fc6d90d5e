// The recognised text of the viewer's screenshot, beside or under the picture: on a panel
// fill with corners of 8, a scrolling column (14 in from every edge, 10 between its parts) of
// a header ("Recognized text" and "Copy text") and the text itself, selectable, with the words
// of the current search highlighted. The text fades out at the bottom edge.
#pragma once

#include "core/retrieval/text_range.h"
#include "core/store/memory.h"

#include <QWidget>

#include <vector>

class QPushButton;
class QScrollArea;
class QTextEdit;

namespace quillory {

class AppModel;

class RecognizedTextPane : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 14;
    static constexpr int contentSpacing = 10;
    static constexpr qreal cornerRadius = 8;
    // Where the fade at the bottom begins, as a share of the height.
    static constexpr qreal fadeStart = 0.94;

    explicit RecognizedTextPane(AppModel& model, QWidget* parent = nullptr);

    // Shows the memory's text, highlighted for the model's search. The same text and search
    // again change nothing, so a selection and the scroll position survive the model's other
    // changes.
    void setMemory(const Memory& memory);

    // The words of `text` that match `query`, in UTF-16 positions; none for an empty query.
    static std::vector<TextRange> highlighted(const QString& text, const QString& query);

    // What it shows, for tests.
    QString bodyText() const;
    const std::vector<TextRange>& highlights() const { return highlights_; }
    QPushButton* copyButton() const { return copy_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Body;
    class Fade;

    void present(const QString& text, const QString& query);
    void copyText();
    void colourBody();

    AppModel& model_;
    QScrollArea* scroll_;
    QPushButton* copy_;
    Body* body_;
    Fade* fade_;
    QString text_;
    QString query_;
    bool shownOnce_ = false;
    std::vector<TextRange> highlights_;
};

}  // namespace quillory
