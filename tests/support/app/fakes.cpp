/*
 * Implements the fakes' bodies. The key store guards its state with a mutex and parks read() on a
 * condition variable until release() or cancel(), so a test can hold a read on another thread. The
 * page-address and password-field fakes queue their answers on the application's event loop. So a
 * callback never runs inside request(), only on a later turn of that loop, which needs a
 * QCoreApplication.
 */
#include "support/app/fakes.h"

#include <QCoreApplication>

#include <algorithm>
#include <stdexcept>

namespace quillory::testing {

std::optional<QVariant> MemorySettingsFile::value(const QString& key) const {
    const auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

// Each write counts, even when it stores the value already there.
void MemorySettingsFile::setValue(const QString& key, const QVariant& value) {
    values[key] = value;
    ++changes;
}

// Counts a removal even for a key that was never set.
void MemorySettingsFile::remove(const QString& key) {
    values.erase(key);
    ++changes;
}

void FakeKeyStore::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void FakeKeyStore::release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    // Notified after the lock is dropped, so the woken read() can take the mutex at once.
    released_.notify_all();
}

void FakeKeyStore::cancel() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    released_.notify_all();
}

KeyStore::Result FakeKeyStore::read(const std::string& service, const std::string& account) {
    std::unique_lock lock(mutex_);
    // Waits only while held; cancel() also ends the wait.
    released_.wait(lock, [this] { return !held_ || cancelled_; });
    // Checked before the count, so a cancelled read is not counted in `reads`.
    if (cancelled_) return {Status::cancelled, {}, 0};
    ++reads;
    if (failure) return {Status::failed, {}, *failure};
    const auto found = items.find({service, account});
    // A missing item wins over `locked`: with no item, a locked store still answers noSuchItem.
    if (found == items.end()) return {Status::noSuchItem, {}, 0};
    if (locked) return {Status::itemExists, {}, 0};
    return {Status::found, found->second, 0};
}

// Does not wait on hold(), unlike read().
KeyStore::Result FakeKeyStore::add(const std::string& service, const std::string& account, const Bytes& secret) {
    std::lock_guard lock(mutex_);
    if (cancelled_) return {Status::cancelled, {}, 0};
    if (failure) return {Status::failed, {}, *failure};
    if (items.contains({service, account})) return {Status::itemExists, {}, 0};
    items[{service, account}] = secret;
    return {Status::added, {}, 0};
}

bool FakeRelauncher::startInstance(const std::filesystem::path& program, const QStringList& arguments) {
    // Recorded even when `fails` makes the start report failure.
    started.emplace_back(program, arguments);
    return !fails;
}

void FakeLoginItems::registerItem() {
    ++registrations;
    // The attempt is counted before the refusal throws, and `current` keeps its old value.
    if (refusal) throw std::runtime_error(*refusal);
    current = approval ? Status::requiresApproval : Status::enabled;
}

void FakeLoginItems::unregisterItem() {
    ++unregistrations;
    if (refusal) throw std::runtime_error(*refusal);
    current = Status::notRegistered;
}

std::string FixedTextRecognizer::recognize(const ImageView&) {
    std::lock_guard lock(mutex_);
    ++calls_;
    return text_;
}

int FixedTextRecognizer::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

bool FakePageAddresses::knows(std::string_view appId) const {
    return std::find(browsers.begin(), browsers.end(), appId) != browsers.end();
}

void FakePageAddresses::request(const std::string& appId, std::int32_t pid, std::function<void(Reply)> done) {
    asked.emplace_back(appId, pid);
    const auto scripted = replies.find(appId);
    // Only a known browser with a scripted reply gets it. A known one without a reply, or any
    // unknown id, gets an empty Reply, even when `replies` has an entry for it.
    const Reply reply = knows(appId) && scripted != replies.end() ? scripted->second : Reply{};
    QMetaObject::invokeMethod(QCoreApplication::instance(), [done = std::move(done), reply] { done(reply); }, Qt::QueuedConnection);
}

void FakePasswordFields::request(const FrontWindow& front, std::function<void(PasswordFocus)> done) {
    windowsAsked.push_back(front);
    const auto given = answers.find(front.pid);
    // Any process not in `answers` reads as having no password field.
    const PasswordFocus answer = given != answers.end() ? given->second : PasswordFocus::elsewhere;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [done = std::move(done), answer] { done(answer); }, Qt::QueuedConnection);
}

// Unlike request(), it does not record the window.
void FakePasswordFields::lookAgain(const FrontWindow& front, std::function<void(PasswordFocus)> done) {
    const PasswordFocus answer = movedInto.contains(front.pid) ? PasswordFocus::password : PasswordFocus::elsewhere;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done = std::move(done), answer] { done(answer); }, Qt::QueuedConnection);
}

}  // namespace quillory::testing
