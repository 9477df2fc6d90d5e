// The first-run step while recording is on and the library is still empty: what happens next,
// then "Stop recording". Either Quillory is in front and never captures itself (switch to
// another window), or a countdown to the next planned capture ("First screenshot in 0:27",
// falling once a second and staying at 0:00), or "Taking the first screenshot…" when no capture
// is planned after now. Its three lines are items of the first-run column, 18 apart.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QPushButton;

namespace quillory {

class AppModel;
class Clock;
class DigitLabel;
class SpacedText;

class WaitingStep : public QWidget {
    Q_OBJECT

public:
    // The message for the inputs at `now`: the headline (with the countdown's place, when it
    // counts down, as %1) and the line under it.
    struct Message {
        QString headline;
        QString note;
        // The planned capture the headline counts down to.
        std::optional<double> countdownTo;
        bool operator==(const Message&) const = default;
    };
    static Message message(bool switchingApps, std::optional<double> due, double now, double interval);
    // Seconds left as the countdown writes them: "0:27", "12:05", "1:00:00"; whole seconds
    // rounded up, never below zero.
    static QString countdown(double seconds);

    WaitingStep(AppModel& model, QWidget* parent = nullptr);
    ~WaitingStep() override;

    // Builds the message again for the model's now: the owner must switch applications
    // first, and when the recording loop plans its next capture.
    void setInputs(bool switchingApps, std::optional<double> due);

    QString headline() const;
    QString note() const;
    QPushButton* stopButton() const { return stop_; }

private:
    void tick();
    void cancelTick();

    AppModel& model_;
    std::shared_ptr<Clock> clock_;
    std::optional<std::uint64_t> tick_;
    Message message_;
    DigitLabel* headline_;
    SpacedText* note_;
    QPushButton* stop_;
};

}  // namespace quillory
