// One piece of evidence under the Ask lens's answer: its number in a badge (solid when the
// answer cites it), a thumbnail of the screenshot, the application with its icon and the
// time, the window title shortened in its middle and up to three lines of the passage found.
// The whole card is one button that reveals the screenshot; the pointer over it lightens its
// fill at once.
#pragma once

#include "core/retrieval/evidence.h"
#include "core/store/image_vault.h"

#include <QAbstractButton>

#include <filesystem>
#include <functional>
#include <optional>

namespace quillory {

class ClampedText;
class Thumbnail;

class EvidenceCard : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr qreal cornerRadius = 9;
    static constexpr int padding = 13;
    static constexpr QSize thumbnailSize{128, 80};

    // `url`: the screenshot's picture file, none without a store. `choose` runs on a click.
    EvidenceCard(Evidence item, bool cited, std::optional<std::filesystem::path> url, std::optional<ImageVault> vault,
                 std::function<void()> choose, QWidget* parent = nullptr);

    const Evidence& item() const { return item_; }
    bool isCited() const { return cited_; }
    // The answer cited this number, or no longer does (as an answer streams in).
    void setCited(bool cited);
    bool isHovering() const { return hovering_; }

    // Parts for tests.
    Thumbnail* thumbnail() const { return thumbnail_; }
    ClampedText* titleText() const { return title_; }
    ClampedText* summaryText() const { return summary_; }
    // The badge's square in the card.
    QRect badgeRect() const;

    // The passage as the card shows it: its line breaks read as spaces, and a passage cut
    // inside a word of the screenshot's text starts at the next word ("…tebook Activities"
    // shows as "…Activities").
    static QString passage(const Evidence& item);

    // "Source 3: Firefox at Mar 5, 2026, 9:14 AM": what assistive technologies read.
    static QString accessibleText(const Evidence& item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void focusInEvent(QFocusEvent* event) override;

private:
    Evidence item_;
    bool cited_;
    bool hovering_ = false;
    // The ring shows only for focus that came from the keyboard.
    bool keyboardFocus_ = false;
    Thumbnail* thumbnail_;
    ClampedText* title_ = nullptr;
    ClampedText* summary_ = nullptr;
};

}  // namespace quillory
