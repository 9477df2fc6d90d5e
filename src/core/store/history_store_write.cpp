// The write side: saving, deleting, housekeeping and sealing of picture files.
#include "core/store/history_store.h"

#include "core/store/save_steps.h"
#include "core/store/store_error.h"
#include "core/time/local_calendar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <set>
#include <system_error>
#include <utility>

namespace quillory {

namespace fs = std::filesystem;

namespace {

std::atomic<SaveSteps::Hook> saveHook{nullptr};

void reached(SaveSteps::Step step) {
    if (const auto hook = saveHook.load()) hook(step);
}

[[noreturn]] void throwFileError(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// An empty file, 0600, replacing one of the same name; a link or FIFO in its place is not
// opened.
void writeMarker(int pending, const std::string& name, const fs::path& shown) {
    UniqueFd fd(::openat(pending, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                         0600));
    if (!fd) throwFileError("Could not write the marker", shown, errno);
    if (::fchmod(fd.get(), 0600) != 0) throwFileError("Could not protect the marker", shown, errno);
    if (const int error = fd.close()) throwFileError("Could not write the marker", shown, error);
}

// Seconds since 1970 of the entry itself (a link is not followed); none when it cannot be
// looked at.
std::optional<double> modificationTime(int folder, const std::string& name) {
    const auto info = LibraryFolder::status(folder, name);
    if (!info) return std::nullopt;
    return static_cast<double>(info->st_mtim.tv_sec) + info->st_mtim.tv_nsec / 1e9;
}

// Whether a file is a picture still to seal, judged by its first four bytes. One that cannot
// be opened or read, or is empty, is left as it is.
bool isPlainPicture(int images, const std::string& name) {
    const UniqueFd fd = LibraryFolder::openRegular(images, name);
    if (!fd) return false;
    std::uint8_t head[4];
    ssize_t n;
    do {
        n = ::read(fd.get(), head, sizeof head);
    } while (n < 0 && errno == EINTR);
    return n > 0 && !ImageVault::isSealed(std::span(head, static_cast<std::size_t>(n)));
}

}  // namespace

void SaveSteps::setHook(Hook hook) { saveHook.store(hook); }

std::optional<ImageVault> HistoryStore::vault() {
    std::lock_guard lock(mutex_);
    return vault_;
}

void HistoryStore::setVault(std::optional<ImageVault> vault) {
    std::lock_guard lock(mutex_);
    vault_ = std::move(vault);
}

bool HistoryStore::isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::vector<fs::path> HistoryStore::files(const fs::path& in) {
    std::error_code error;
    fs::directory_iterator it(in, error);
    if (error == std::errc::no_such_file_or_directory) return {};
    if (error) throw fs::filesystem_error("Could not list the folder", in, error);
    std::vector<fs::path> out;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) throw fs::filesystem_error("Could not list the folder", in, error);
        std::error_code ignored;
        if (it->symlink_status(ignored).type() == fs::file_type::regular) out.push_back(it->path());
    }
    if (error) throw fs::filesystem_error("Could not list the folder", in, error);
    return out;
}

void HistoryStore::removeFile(const fs::path& at) {
    if (::unlink(at.c_str()) != 0 && errno != ENOENT) throwFileError("Could not remove the file", at, errno);
}

void HistoryStore::save(const Memory& memory, std::span<const std::uint8_t> jpeg) {
    std::lock_guard lock(mutex_);
    if (!isPlainFileName(memory.filename)) throw StoreError("Invalid screenshot filename.");
    // SQLite would keep NaN or infinity as text, which no time comparison ever selects; a
    // time beyond the calendar's years is no capture time.
    if (!Calendar::holds(memory.timestamp)) throw StoreError("Invalid screenshot time.");
    refuseWritingIfDamaged();
    settleCheckpoint();
    const UniqueFd images = folder("Images");
    const std::string& name = memory.filename;
    if (LibraryFolder::status(images.get(), name)) throw StoreError("A screenshot with that filename already exists.");

    const UniqueFd pending = folder("Pending", true);
    writeMarker(pending.get(), name, root_ / "Pending" / name);
    // Every way out of the save from here on removes the marker.
    try {
        reached(SaveSteps::Step::markerWritten);
        const Bytes sealed = vault_ ? vault_->sealed(jpeg) : Bytes();
        const std::span<const std::uint8_t> stored = vault_ ? std::span<const std::uint8_t>(sealed) : jpeg;
        try {
            LibraryFolder::writeAtomically(images.get(), name, stored, this->images(),
                                           [] { reached(SaveSteps::Step::temporaryWritten); });
        } catch (...) {
            // When only flushing the folder failed, the file is in place already; no row will
            // point at it and no marker will be left to find it, so it goes now.
            ::unlinkat(images.get(), name.c_str(), 0);
            throw;
        }
        reached(SaveSteps::Step::pictureWritten);
        try {
            auto insert = statement(
                "INSERT INTO memories (id, timestamp, app_name, bundle_id, text, filename, bytes, title, link)\n"
                "VALUES (?,?,?,?,?,?,?,?,?)");
            bind({memory.id, decimalText(memory.timestamp), memory.appName, memory.bundleID, memory.text,
                  memory.filename, decimalText(static_cast<std::int64_t>(stored.size())), memory.title,
                  memory.link},
                 insert);
            insert.step();
        } catch (const StoreError& error) {
            ::unlinkat(images.get(), name.c_str(), 0);
            metInWriting(error);
            throw;
        }
        reached(SaveSteps::Step::rowInserted);
    } catch (...) {
        ::unlinkat(pending.get(), name.c_str(), 0);
        throw;
    }
    ::unlinkat(pending.get(), name.c_str(), 0);
}

std::vector<std::string> HistoryStore::referencedFilenames(std::string_view whereSQL,
                                                           const std::vector<std::string>& values) {
    auto select = statement("SELECT filename FROM memories WHERE " + std::string(whereSQL));
    bind(values, select);
    std::vector<std::string> names;
    while (select.step()) names.push_back(select.text(0));
    return names;
}

void HistoryStore::remove(std::string_view whereSQL, const std::vector<std::string>& values) {
    refuseWritingIfDamaged();
    settleCheckpoint();
    const auto names = referencedFilenames(whereSQL, values);
    if (names.empty()) return;
    // The failure is taken before a rollback can replace the connection's last error.
    const auto run = [this](const std::string& sql) -> std::optional<StoreError> {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return std::nullopt;
        return StoreError::ofConnection(db_);
    };
    // The database is taken before any picture goes: while another program holds it, the
    // deletion fails with everything in place instead of leaving rows without their pictures.
    if (auto held = run("BEGIN IMMEDIATE;")) throw *held;
    // A picture that cannot be removed keeps its own rows, and only those: the failure is
    // reported once the others are deleted, so that it cannot block every later deletion.
    std::exception_ptr failure;
    try {
        const UniqueFd images = folder("Images");
        std::set<std::string> stuck;
        for (const auto& name : names) {
            // A crafted row must not reach a file outside Images.
            if (!isPlainFileName(name) || stuck.contains(name)) continue;
            try {
                LibraryFolder::remove(images.get(), name, this->images());
            } catch (const fs::filesystem_error&) {
                if (!failure) failure = std::current_exception();
                stuck.insert(name);
            }
        }
        const auto deleted = static_cast<std::int64_t>(
            std::count_if(names.begin(), names.end(), [&](const std::string& name) { return !stuck.contains(name); }));
        if (deleted == 0) std::rethrow_exception(failure);
        std::string condition(whereSQL);
        std::vector<std::string> bound = values;
        if (!stuck.empty()) {
            std::vector<std::string> placeholders(stuck.size(), "?");
            condition = "(" + condition + ") AND filename NOT IN (" + joined(placeholders, ", ") + ")";
            bound.insert(bound.end(), stuck.begin(), stuck.end());
        }

        std::int64_t counted = 0;
        {
            auto count = statement("SELECT coalesce(sum(count), 0) FROM memory_slots");
            if (!count.step()) throw StoreError::ofConnection(db_);
            counted = count.integer(0);
        }
        const std::int64_t remaining = counted - deleted;
        // Secure-delete purges few rows cheaply; past one in a hundred one rebuild is cheaper.
        const bool purgesRowByRow = purgesDeletedTerms_ && deleted * 100 < remaining;
        const bool pausesPurging = purgesDeletedTerms_ && !purgesRowByRow;

        if (pausesPurging) statement("INSERT INTO memory_search(memory_search, rank) VALUES('secure-delete', 0)").step();
        auto erase = statement("DELETE FROM memories WHERE " + condition);
        bind(bound, erase);
        erase.step();
        std::string finish;
        if (!purgesRowByRow) finish += "INSERT INTO memory_search(memory_search) VALUES('rebuild');";
        if (pausesPurging) finish += " INSERT INTO memory_search(memory_search, rank) VALUES('secure-delete', 1);";
        finish += " COMMIT;";
        if (auto unfinished = run(finish)) throw *unfinished;
    } catch (const StoreError& error) {
        if (!sqlite3_get_autocommit(db_)) run("ROLLBACK");
        metInWriting(error);
        throw;
    } catch (...) {
        if (!sqlite3_get_autocommit(db_)) run("ROLLBACK");
        throw;
    }
    // Moves the deletion out of the log at once, so that what it deleted is gone from the
    // files. A reader can hold it back; the deletion is committed all the same, so that is
    // neither waited for nor reported, and the checkpoint is made again once the reader lets
    // go (the check beside the store tells it) or by the next write.
    checkpointOwed_ = !truncateLog();
    if (failure) std::rethrow_exception(failure);
}

bool HistoryStore::truncateLog() {
    sqlite3_busy_timeout(db_, 0);
    const int result = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(db_, heldWait);
    return result == SQLITE_OK;
}

void HistoryStore::settleCheckpoint() {
    // Nothing is written into a damaged file, not even a checkpoint.
    if (checkpointOwed_ && damage_.empty()) checkpointOwed_ = !truncateLog();
}

void HistoryStore::deleteMemory(const std::string& id) {
    std::lock_guard lock(mutex_);
    remove("id = ?", {id});
}

void HistoryStore::prune(double before) {
    std::lock_guard lock(mutex_);
    // NaN or infinity would bind as text, which compares above every number: all would go.
    if (!std::isfinite(before)) throw StoreError("Invalid date to delete before.");
    remove("timestamp < ?", {decimalText(before)});
}

void HistoryStore::deleteAll() {
    std::lock_guard lock(mutex_);
    const UniqueFd images = folder("Images");
    const UniqueFd pending = pendingIfPresent();
    // A picture that could not be removed still lets the rest of the library go; its failure
    // is reported at the end.
    std::exception_ptr stuck;
    try {
        remove("1 = 1", {});
    } catch (const fs::filesystem_error&) {
        stuck = std::current_exception();
    }
    if (sqlite3_exec(db_, "DELETE FROM embeddings;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw StoreError::ofConnection(db_);
    }
    const auto referenced = referencedFilenames("1 = 1", {});
    const std::set<std::string> kept(referenced.begin(), referenced.end());
    for (const auto& name : LibraryFolder::regularFiles(images.get(), this->images())) {
        if (!kept.contains(name)) LibraryFolder::remove(images.get(), name, this->images());
    }
    for (const auto& name : markers(pending)) LibraryFolder::remove(pending.get(), name, root_ / "Pending");
    if (stuck) std::rethrow_exception(stuck);
}

int HistoryStore::reconcile(double grace) {
    std::lock_guard lock(mutex_);
    refuseWritingIfDamaged();
    const UniqueFd images = folder("Images");
    const UniqueFd pending = pendingIfPresent();
    if (sqlite3_exec(db_, "DELETE FROM embeddings WHERE id NOT IN (SELECT id FROM memories);", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        throw StoreError::ofConnection(db_);
    }
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const double cutoff = now - grace;
    int removed = 0;
    std::optional<std::vector<std::string>> pictures;
    for (const auto& name : markers(pending)) {
        if (!(modificationTime(pending.get(), name).value_or(cutoff) < cutoff)) continue;

        if (referencedFilenames("filename = ?", {name}).empty()) {
            if (!pictures) pictures = LibraryFolder::regularFiles(images.get(), this->images());
            for (const auto& file : *pictures) {
                const bool leftover = file.size() > name.size() && file.starts_with(name + ".");
                if (file != name && !leftover) continue;
                // "name.jpg" may be another memory's picture rather than a leftover of "name".
                if (leftover && !referencedFilenames("filename = ?", {file}).empty()) continue;
                if (LibraryFolder::remove(images.get(), file, this->images())) ++removed;
            }
        }
        LibraryFolder::remove(pending.get(), name, root_ / "Pending");
    }
    // A sealing interrupted before its rename leaves a temporary copy that no marker names.
    for (const auto& name : LibraryFolder::regularFiles(images.get(), this->images())) {
        if (!LibraryFolder::isTemporaryName(name) ||
            !(modificationTime(images.get(), name).value_or(cutoff) < cutoff)) {
            continue;
        }
        if (!referencedFilenames("filename = ?", {name}).empty()) continue;
        if (LibraryFolder::remove(images.get(), name, this->images())) ++removed;
    }
    return removed;
}

int HistoryStore::sealExistingPictures(int limit) {
    std::lock_guard lock(mutex_);
    if (!vault_) return 0;
    refuseWritingIfDamaged();
    const UniqueFd images = folder("Images");
    int sealed = 0;
    for (const auto& name : LibraryFolder::regularFiles(images.get(), this->images())) {
        if (sealed >= limit) break;
        if (!isPlainPicture(images.get(), name)) continue;
        const auto plain = readFileBytesAt(images.get(), name);
        if (!plain) continue;
        const Bytes sealedBytes = vault_->sealed(*plain);

        // Both sizes or neither, so the totals keep agreeing with the rows. The database is
        // taken before the file is sealed: while another program holds it, the picture stays
        // as it was rather than sealed under sizes that were never raised.
        const auto delta = static_cast<std::int64_t>(sealedBytes.size() - plain->size());
        if (sqlite3_exec(db_, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw StoreError::ofConnection(db_);
        }
        try {
            LibraryFolder::writeAtomically(images.get(), name, sealedBytes, this->images());
            auto slots = statement("UPDATE memory_slots SET bytes = bytes + ?\n WHERE (slot, app_name) IN (SELECT " +
                                   slot("timestamp") + ", app_name FROM memories WHERE filename = ?)");
            bind({decimalText(delta), name}, slots);
            slots.step();
            auto rows = statement("UPDATE memories SET bytes = ? WHERE filename = ?");
            bind({decimalText(static_cast<std::int64_t>(sealedBytes.size())), name}, rows);
            rows.step();
            statement("COMMIT;").step();
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
            throw;
        }
        ++sealed;
    }
    return sealed;
}

std::optional<Bytes> HistoryStore::picture(const std::string& named) {
    std::lock_guard lock(mutex_);
    if (!isPlainFileName(named)) return std::nullopt;
    std::optional<Bytes> bytes;
    try {
        bytes = readFileBytesAt(folder("Images").get(), named);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!bytes || !vault_) return bytes;
    return vault_->opened(*bytes);
}

}  // namespace quillory
