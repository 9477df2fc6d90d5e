// Opening at login on a freedesktop.org desktop: a desktop entry in the owner's autostart
// folder, `$XDG_CONFIG_HOME/autostart/<desktop-file id>.desktop`, whose Exec runs this
// program with --launched-at-login through `env OMP_THREAD_LIMIT=1` (text recognition's
// OpenMP reads its thread limit as the program loads). There is no approval step.
#pragma once

#include "platform/xdg/login_item_backend.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class XdgAutostart : public LoginItemBackend {
public:
    // The argument that tells the program it was opened at login.
    static constexpr const char* launchedAtLogin = "--launched-at-login";
    // The variable the entry starts the program with.
    static constexpr const char* threadLimit = "OMP_THREAD_LIMIT=1";

    // The program an entry's Exec arguments run: the first, or the one after `env` and its
    // variables; none when there is none or env is given options.
    static std::optional<std::string> programOf(const std::vector<std::string>& arguments);

    // The item of desktop-file id `id` that opens `executable`.
    explicit XdgAutostart(std::filesystem::path executable, std::string id = "quillory");

    // The file of the running program, symbolic links resolved; empty when the system will
    // not say.
    static std::filesystem::path thisExecutable();

    // The autostart entry's path, from XDG_CONFIG_HOME (else ~/.config) as it is now; none
    // when neither names an absolute folder.
    std::optional<std::filesystem::path> file() const;

    // Enabled when the entry exists, is not hidden or switched off, and its Exec names this
    // program's file. An entry that opens another copy does not count: registering again
    // points it here.
    Status status() const override;
    void registerItem() override;
    void unregisterItem() override;

private:
    bool namesThisProgram(const std::string& program) const;
    // The Exec arguments of the entry this item writes.
    std::vector<std::string> execArguments() const;

    std::filesystem::path executable_;
    std::string id_;
};

}  // namespace quillory
