// The fake browser (fake_browser.cpp) as a process of its own, on the private accessibility
// bus. Tests that use it define QUILLORY_FAKE_BROWSER as its path.
#pragma once

#include "support/event_loop.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdint>

namespace quillory::testing {

class FakeBrowser {
public:
    explicit FakeBrowser(const QStringList& arguments) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(QUILLORY_FAKE_BROWSER), arguments);
        ready_ = spinUntil([this] { return heard("ready") || process_.state() == QProcess::NotRunning; }) && heard("ready");
    }
    ~FakeBrowser() {
        process_.kill();
        process_.waitForFinished();
    }

    bool ready() const { return ready_; }
    std::int32_t pid() const { return static_cast<std::int32_t>(process_.processId()); }

    // Whether it has printed this line so far.
    bool heard(const QString& line) {
        while (process_.canReadLine()) lines_ << QString::fromUtf8(process_.readLine()).trimmed();
        return lines_.contains(line);
    }
    qsizetype callsReceived() {
        heard({});
        return std::count_if(lines_.begin(), lines_.end(), [](const QString& l) { return l.startsWith("asked "); });
    }
    // How many calls of `member` it has got so far.
    qsizetype asked(const QString& member) {
        heard({});
        return lines_.count(QStringLiteral("asked ") + member);
    }

private:
    QProcess process_;
    QStringList lines_;
    bool ready_ = false;
};

}  // namespace quillory::testing
