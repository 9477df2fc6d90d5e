// The selected screenshot with its toolbar and the optional recognised-text pane. The window
// shows it while a screenshot is selected (outside the ask lens and a non-empty timeline),
// padded 26 left and right; it reads the selection from the model and the window's showText
// from the state, and raises the state's confirmDelete.
//
// From top to bottom: the picture, taking the height the other rows leave; the toolbar row;
// and, while the text is shown in a pane narrower than 720, the text pane, 145 high with 16
// below it. From 720 on the text stands beside the picture instead: 0.3 of the width, at least
// 260 and at most 360, 16 from the picture and 2 in from its top and bottom. All of it follows
// from the pane's one width in one resize handler. Showing and hiding the text slides it in
// from (and out to) the trailing or bottom edge while it fades, over 0.18 seconds with an
// ease-out curve, or at once while motion is reduced.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace quillory {

class AppModel;
class RecognizedTextPane;
class ViewerImage;
class ViewerToolbar;
class WorkspaceState;

class ViewerPane : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal besideFrom = 720;
    static constexpr qreal sideShare = 0.3;
    static constexpr qreal narrowestSide = 260;
    static constexpr qreal widestSide = 360;
    static constexpr qreal sideGap = 16;
    static constexpr qreal sidePadding = 2;
    static constexpr qreal belowHeight = 145;
    static constexpr qreal belowPadding = 16;
    static constexpr int slideMilliseconds = 180;

    enum class Placement { beside, below };

    // Where the parts lie in the pane; no text rectangle while the text is hidden.
    struct Geometry {
        QRectF picture;
        QRectF toolbar;
        std::optional<QRectF> text;
    };

    // Where the text goes at a pane width, and how wide it is beside the picture.
    static Placement placement(qreal width);
    static qreal sideWidth(qreal width);
    // The parts in a pane of `size` whose toolbar row is `toolbarHeight` high, with the text
    // `shown` of the way in: 0 hidden, 1 in its place.
    static Geometry geometry(const QSizeF& size, qreal toolbarHeight, qreal shown);

    ViewerPane(AppModel& model, WorkspaceState& state, QWidget* parent = nullptr);

    // Puts the selected screenshot's picture, decoded, on the clipboard. Without a picture
    // file, or one that cannot be read or decoded, nothing happens and the clipboard keeps
    // what it held.
    void copyImage();
    // Shows the selected screenshot's file in the file manager; nothing without a store.
    void reveal();

    ViewerImage* image() const { return image_; }
    ViewerToolbar* toolbar() const { return toolbar_; }
    RecognizedTextPane* textPane() const { return textPane_; }
    // How far the text is in (0 ... 1), and where everything lies now.
    qreal textShown() const { return shown_; }
    Geometry currentGeometry() const;
    // The animation of showing and hiding the text (tests drive it).
    QVariantAnimation* slide() const { return slide_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Ghost;

    void follow();
    void showText(bool shown);
    // The text pane's picture at its size in place, for the ghost.
    void pictureGhost();
    void setShown(qreal shown);
    void place();

    AppModel& model_;
    WorkspaceState& state_;
    ViewerImage* image_;
    ViewerToolbar* toolbar_;
    RecognizedTextPane* textPane_;
    // The text pane's picture that slides and fades while it comes and goes.
    Ghost* ghost_;
    QVariantAnimation* slide_;
    qreal shown_ = 0;
};

}  // namespace quillory
