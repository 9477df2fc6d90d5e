// The workspace window's own view state, shared by its pieces: everything the window keeps
// that is not the model's. It lives as long as the window; a new window starts afresh.
//
//   showText        the viewer shows its recognised-text pane (the viewer toggles it)
//   confirmDelete   the delete confirmation is up (the viewer's delete button raises it)
//   paneWidth       the viewer column's width less its two side paddings of 26 (written by the
//                   window's viewer container, read by the viewer)
//   filmstripWidth  the filmstrip's measured width (written and read by the bottom history)
//   searchFocused   the top bar's field has the keyboard focus; setting it true puts the focus
//                   there (Ctrl+F, a click on the field's well)
//
// Every setter emits its signal only when the value changes.
#pragma once

#include <QObject>

namespace quillory {

class WorkspaceState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showText READ showText WRITE setShowText NOTIFY showTextChanged)
    Q_PROPERTY(bool confirmDelete READ confirmDelete WRITE setConfirmDelete NOTIFY confirmDeleteChanged)
    Q_PROPERTY(qreal paneWidth READ paneWidth WRITE setPaneWidth NOTIFY paneWidthChanged)
    Q_PROPERTY(qreal filmstripWidth READ filmstripWidth WRITE setFilmstripWidth NOTIFY filmstripWidthChanged)
    Q_PROPERTY(bool searchFocused READ searchFocused WRITE setSearchFocused NOTIFY searchFocusedChanged)

public:
    explicit WorkspaceState(QObject* parent = nullptr);

    bool showText() const { return showText_; }
    void setShowText(bool shows);
    bool confirmDelete() const { return confirmDelete_; }
    void setConfirmDelete(bool confirm);
    qreal paneWidth() const { return paneWidth_; }
    void setPaneWidth(qreal width);
    qreal filmstripWidth() const { return filmstripWidth_; }
    void setFilmstripWidth(qreal width);
    bool searchFocused() const { return searchFocused_; }
    void setSearchFocused(bool focused);

Q_SIGNALS:
    void showTextChanged(bool shows);
    void confirmDeleteChanged(bool confirm);
    void paneWidthChanged(qreal width);
    void filmstripWidthChanged(qreal width);
    void searchFocusedChanged(bool focused);

private:
    bool showText_ = false;
    bool confirmDelete_ = false;
    qreal paneWidth_ = 0;
    qreal filmstripWidth_ = 0;
    bool searchFocused_ = false;
};

}  // namespace quillory
