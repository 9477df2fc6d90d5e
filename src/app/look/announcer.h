// Says a short message to screen readers without moving the keyboard focus: an answer that
// arrived, "Nothing in your history mentions this", a new count. The announcer is a tiny
// notification element in its window; each message shows it anew under the message as its
// name, which screen readers speak as they do a desktop notification. Sighted users see
// nothing of it.
#pragma once

#include <QString>
#include <QWidget>

namespace quillory {

class Announcer : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget* parent);

    // Says `message`; saying what was last said again says nothing.
    void say(const QString& message);
    // The next say() speaks even the last message again.
    void forget() { said_.clear(); }
    QString said() const { return said_; }

private:
    QString said_;
};

}  // namespace quillory
