// Fakes of the model's outside services: settings in memory, a key store, the login item, a
// text recognizer and page addresses. The screen and its switches: support/fake_screen.h.
#pragma once

#include "app/model/login_item.h"
#include "app/model/relauncher.h"
#include "app/model/settings_file.h"
#include "core/capture/page_address_source.h"
#include "core/capture/password_field_source.h"
#include "core/imaging/text_recognizer.h"
#include "core/store/vault_key.h"
#include "platform/accessibility/desktop_accessibility.h"
#include "platform/appearance/color_scheme_source.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <condition_variable>
#include <map>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillory::testing {

// Settings in memory: values as they were stored, and the count of writes and removals.
class MemorySettingsFile final : public SettingsFile {
public:
    std::optional<QVariant> value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

    std::map<QString, QVariant> values;
    int changes = 0;
};

// A key store holding items in memory. `failure` makes every call fail with that code;
// `locked` makes reads find an item that will not give its secret.
class FakeKeyStore final : public KeyStore {
public:
    Result read(const std::string& service, const std::string& account) override;
    Result add(const std::string& service, const std::string& account, const Bytes& secret) override;

    // While held, read() waits: a keyring that shows its unlock prompt.
    void hold();
    void release();
    // Ends a waiting read, and every later call, with Status::cancelled.
    void cancel() override;

    std::optional<int> failure;
    bool locked = false;
    std::map<std::pair<std::string, std::string>, Bytes> items;
    int reads = 0;

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    bool cancelled_ = false;
};

// A login item whose status a test sets; registering enables it (or asks for approval when
// `approval` is set), unregistering removes it, `refusal` makes both throw.
class FakeLoginItems final : public LoginItemBackend {
public:
    Status status() const override { return current; }
    void registerItem() override;
    void unregisterItem() override;

    Status current = Status::notRegistered;
    bool approval = false;
    std::optional<std::string> refusal;
    int registrations = 0;
    int unregistrations = 0;
};

// A desktop colour scheme a test sets; set() announces a change as the portal would.
class FakeColorScheme final : public ColorSchemeSource {
public:
    ColorScheme scheme() const override { return current; }
    void set(ColorScheme scheme) {
        if (scheme == current) return;
        current = scheme;
        Q_EMIT schemeChanged(scheme);
    }

    ColorScheme current = ColorScheme::light;
};

// Records the instances it is asked to start and the quits, and starts nothing; `fails`
// makes every start fail.
class FakeRelauncher final : public Relauncher {
public:
    bool startInstance(const std::filesystem::path& program, const QStringList& arguments) override;
    void quit() override { ++quits; }

    bool fails = false;
    // The program and arguments of every start, in order.
    std::vector<std::pair<std::filesystem::path, QStringList>> started;
    int quits = 0;
};

// Gives every image the same text and counts the calls.
class FixedTextRecognizer final : public TextRecognizer {
public:
    explicit FixedTextRecognizer(std::string text = "sample text") : text_(std::move(text)) {}
    std::string recognize(const ImageView& image) override;
    int calls() const;

private:
    std::string text_;
    mutable std::mutex mutex_;
    int calls_ = 0;
};

// Browsers a test scripts by application id: `replies` holds each one's answer (a known
// browser without one fails). Replies come from the event loop, as the real source's do.
class FakePageAddresses final : public PageAddressSource {
public:
    bool knows(std::string_view appId) const override;
    void request(const std::string& appId, std::int32_t pid, std::function<void(Reply)> done) override;

    std::vector<std::string> browsers = {"firefox", "chromium"};
    std::map<std::string, Reply> replies;
    // Every request, in order: application id and process id.
    std::vector<std::pair<std::string, std::int32_t>> asked;
};

// What the focused object of each process's window is, as the test sets it (a password field,
// an application that does not answer in time, one that is not on the bus, ...); any other
// process has no password field. Replies come from the event loop, as the real source's do.
class FakePasswordFields final : public PasswordFieldSource {
public:
    void watch(bool on) override { watching = on; }
    void request(const FrontWindow& front, std::function<void(PasswordFocus)> done) override;
    // Answers `password` for the processes in `movedInto`.
    void lookAgain(const FrontWindow& front, std::function<void(PasswordFocus)> done) override;

    std::map<std::int32_t, PasswordFocus> answers;
    // The focus moves into a password field of these processes' windows after the first look.
    std::set<std::int32_t> movedInto;
    bool watching = false;
    // The window of every request, in order.
    std::vector<FrontWindow> windowsAsked;
};

// The desktop's accessibility support, found off, as a switch the test reads: `on` while
// recording holds it, `kept` while it is kept between sessions.
class FakeDesktopAccessibility final : public accessibility::DesktopAccessibility {
public:
    void turnOn() override { on = true; }
    void giveBack() override { on = false; }
    void keepBetweenSessions(bool keep) override { kept = keep; }

    bool on = false;
    bool kept = false;
};

}  // namespace quillory::testing
