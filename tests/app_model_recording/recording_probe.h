// Stands in for the capture step of a model under test: notes each step the recording loop
// or a switch capture runs, and lets it take time on the fake clock with isCapturing set, as
// the real step does. A step that starts while another runs returns at once, as the real
// step's guard makes it.
#pragma once

#include "app/model/app_model.h"

#include <cstdint>
#include <vector>

namespace quillory::testing {

class RecordingProbe {
public:
    struct Step {
        double at = 0;            // uptime when it started
        bool overlapped = false;  // another step was running: it returned at once
        CancelToken token;        // the cancel of the task that ran it
    };

    explicit RecordingProbe(AppModel& model);

    // Fake seconds each step takes.
    double takes = 0;
    std::vector<Step> steps;
    // When each step started.
    std::vector<double> times() const;

    // The library totals as a refresh after a save would publish them.
    void setLibraryCount(std::int64_t count);
    // A status as the capture step leaves it.
    void setStatus(const QString& text);

private:
    QCoro::Task<> step(CancelToken token);

    AppModel& model_;
};

}  // namespace quillory::testing
