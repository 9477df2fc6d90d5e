// The three banners under the workspace's top bar, in this order when several show:
//   DemoBanner        "Sample history" while the window shows the sample library
//   SearchHintBanner  how search works, until "Got it" (or a first search) dismisses it; it
//                     slides in from the top while fading in, and out the same way
//   ErrorBanner       the model's error message, verbatim and selectable, until dismissed; for
//                     a library in trouble it offers to open the library's folder
// Each spans the column with its own background out to the edges. The window shows and hides
// them; the hint's motion is its own.
#pragma once

#include <QWidget>

class QVariantAnimation;

namespace quillory {

class AppModel;
class Label;

class DemoBanner : public QWidget {
    Q_OBJECT

public:
    explicit DemoBanner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class SearchHintBanner : public QWidget {
    Q_OBJECT

public:
    explicit SearchHintBanner(AppModel& model, QWidget* parent = nullptr);

    // Slides in or out (at once while motion is reduced). A hidden banner is shown first.
    void setShown(bool shown);
    bool isShown() const { return shown_; }
    // 0 gone ... 1 fully shown.
    qreal reveal() const { return reveal_; }
    QWidget* gotItButton() const { return gotIt_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setReveal(qreal reveal);
    void placeContent();
    int naturalHeight() const;

    QWidget* content_;
    QWidget* veil_;
    QWidget* gotIt_;
    bool shown_ = false;
    qreal reveal_ = 0;
    QVariantAnimation* slide_;
};

class ErrorBanner : public QWidget {
    Q_OBJECT

public:
    explicit ErrorBanner(AppModel& model, QWidget* parent = nullptr);

    // Also shows "Open Library Folder" while the message concerns the library's files.
    void setMessage(const QString& message);
    Label* message() const { return message_; }
    QWidget* dismissButton() const { return dismiss_; }
    QWidget* folderButton() const { return folder_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    Label* message_;
    QWidget* folder_;
    QWidget* dismiss_;
};

}  // namespace quillory
