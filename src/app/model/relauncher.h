// Starting this program anew and ending the running one, as reopen() does once the owner
// may record the screen. The desktop's relauncher starts a detached process and quits the
// application; tests record the calls.
#pragma once

#include <QStringList>

#include <filesystem>

namespace quillory {

class Relauncher {
public:
    virtual ~Relauncher() = default;

    // Starts `program` as a new process of its own with `arguments`; whether it started.
    // Call on the GUI thread.
    virtual bool startInstance(const std::filesystem::path& program, const QStringList& arguments) = 0;
    // Asks the application to quit (the quit guard decides). Call on the GUI thread.
    virtual void quit() = 0;
};

class ProcessRelauncher final : public Relauncher {
public:
    bool startInstance(const std::filesystem::path& program, const QStringList& arguments) override;
    void quit() override;
};

}  // namespace quillory
