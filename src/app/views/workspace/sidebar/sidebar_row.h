// A row of the sidebar: a navigation row ("Today", "All history", "All applications": a symbol
// in a 16-wide frame and the title) or an application row (the application's icon, its name
// as stored and, when chosen, a check mark). The selected row stands on a raised rounded fill
// (radius 6) in the primary colour; the others are secondary and take the hover fill. The whole
// row takes clicks; a click emits clicked() and leaves the selection to the sidebar. For
// assistive technologies a row is a radio button of its group (the rows with the same parent),
// checked while selected; the arrow keys choose the row beside in the group, Return or Space
// the focused one.
#pragma once

#include <QAbstractButton>
#include <QString>

#include <vector>

namespace quillory {

class HoverFill;

class SidebarRow : public QAbstractButton {
    Q_OBJECT

public:
    // A navigation row with a symbol.
    static SidebarRow* navigation(const QString& title, const QString& symbol, QWidget* parent = nullptr);
    // An application row: `bundleID` finds its icon, `name` is shown as it is.
    static SidebarRow* application(const QString& name, const QString& bundleID, QWidget* parent = nullptr);

    bool isApplication() const { return application_; }
    QString symbol() const { return symbol_; }
    QString bundleID() const { return bundleID_; }

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // Whether the hover fill would show under the pointer (never on the selected row).
    bool takesHoverFill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The selection is the model's: a click does not check the row by itself.
    void nextCheckState() override {}
    void keyPressEvent(QKeyEvent* event) override;

private:
    SidebarRow(bool application, const QString& title, const QString& symbol, const QString& bundleID, QWidget* parent);
    // Tooltip and font for the selection now.
    void refresh();
    int verticalPadding() const;
    // The rows of this row's group that are shown, top to bottom.
    std::vector<SidebarRow*> group() const;

    bool application_;
    QString symbol_;
    QString bundleID_;
    bool selected_ = false;
    HoverFill* hover_;
};

}  // namespace quillory
