// The chips of a session card: an application chip (its icon and name) that limits the list
// to that application, or lifts the limit when it is the one in force; and a keyword chip (the
// word on a capsule) that searches for the word.
#pragma once

#include "app/views/timeline/session_button.h"
#include "core/retrieval/day_sessions.h"

#include <QString>

namespace quillory {

class AppModel;

class AppChip : public SessionButton {
    Q_OBJECT

public:
    static constexpr int iconSide = 15;
    static constexpr int iconGap = 5;

    AppChip(const SessionApp& app, AppModel& model, QWidget* parent = nullptr);

    const SessionApp& app() const { return app_; }
    // The chip's height: the taller of the icon and a line of the name.
    static int height();
    // The width the whole name needs.
    int naturalWidth() const;
    // Room for the name: it is shortened at its end when wider.
    void setNameWidth(int width);

    // What a click does to the application filter: none when it is already this name,
    // otherwise this name.
    static std::optional<std::string> toggled(const std::optional<std::string>& filter, const std::string& name);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SessionApp app_;
    int nameWidth_;
};

class KeywordChip : public SessionButton {
    Q_OBJECT

public:
    static constexpr int sideInset = 7;
    static constexpr int topInset = 3;

    KeywordChip(const QString& keyword, AppModel& model, QWidget* parent = nullptr);

    const QString& keyword() const { return keyword_; }
    static int height();
    int naturalWidth() const;
    // The chip is drawn this wide at most, its word shortened at its end.
    void setMaxWidth(int width);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString keyword_;
    int width_;
};

}  // namespace quillory
