// Opening a library: folders, the connection, the schema and its migrations, permissions.
#include "core/store/history_store.h"

#include "core/store/store_error.h"
#include "core/text/counts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <system_error>

namespace quillory {

namespace fs = std::filesystem;

namespace {

constexpr const char* databaseName = "history.sqlite";

// Runs `action` when the scope ends, however it ends.
template <typename Action>
struct AtExit {
    Action action;
    ~AtExit() { action(); }
};
template <typename Action>
AtExit(Action) -> AtExit<Action>;

// Runs a batch of statements; none on success, else SQLite's message.
std::optional<std::string> execute(sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return std::nullopt;
    return std::string(sqlite3_errmsg(db));
}

// A connection's user version, 0 when it cannot be read; `failure` is then SQLite's result code.
int readUserVersion(sqlite3* db, int& failure) {
    sqlite3_stmt* handle = nullptr;
    failure = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &handle, nullptr);
    Statement statement(handle);
    if (failure != SQLITE_OK) return 0;
    const int step = sqlite3_step(handle);
    failure = step == SQLITE_ROW ? SQLITE_OK : step;
    return step == SQLITE_ROW ? sqlite3_column_int(handle, 0) : 0;
}

// Throws `message` with the result code of the connection's last failure; damage in the
// owner's words instead of SQLite's, naming the parts the database check finds.
[[noreturn]] void closeAndThrow(sqlite3*& db, std::string message) {
    const int code = db ? sqlite3_extended_errcode(db) : 0;
    if (StoreError(message, code).isDamage()) message = HistoryStore::damageMessage(HistoryStore::damagedPartsOf(db));
    sqlite3_close_v2(db);
    db = nullptr;
    throw StoreError(message, code);
}

const std::string baseScript = R"sql(PRAGMA journal_mode=WAL;
PRAGMA secure_delete=ON;
CREATE TABLE IF NOT EXISTS memories (
  id TEXT PRIMARY KEY,
  timestamp REAL NOT NULL,
  app_name TEXT NOT NULL,
  bundle_id TEXT NOT NULL,
  text TEXT NOT NULL,
  filename TEXT NOT NULL,
  bytes INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS memories_time ON memories(timestamp);)sql";

const std::string& version2() {
    static const std::string script = R"sql(DROP TRIGGER IF EXISTS memories_insert;
DROP TRIGGER IF EXISTS memories_delete;
DROP TABLE IF EXISTS memory_search;
DROP TABLE IF EXISTS memory_slots;
CREATE TABLE memory_slots (
  slot INTEGER NOT NULL,
  app_name TEXT NOT NULL,
  count INTEGER NOT NULL,
  bytes INTEGER NOT NULL,
  PRIMARY KEY (slot, app_name)
) WITHOUT ROWID;
INSERT INTO memory_slots SELECT )sql" + HistoryStore::slot("timestamp") +
                                      ", app_name, count(*), sum(bytes) FROM memories GROUP BY 1, 2;";
    return script;
}

const std::string& version3() {
    static const std::string script = R"sql(ALTER TABLE memories ADD COLUMN title TEXT NOT NULL DEFAULT '';
ALTER TABLE memories ADD COLUMN link TEXT NOT NULL DEFAULT '';
DROP TRIGGER IF EXISTS memories_insert;
DROP TRIGGER IF EXISTS memories_delete;
DROP TABLE IF EXISTS memory_search;
CREATE VIRTUAL TABLE memory_search USING fts5(
  id UNINDEXED, app_name, title, link, text,
  content='memories', content_rowid='rowid', tokenize='unicode61'
);
INSERT INTO memory_search(memory_search) VALUES('rebuild');
CREATE TRIGGER memories_insert AFTER INSERT ON memories FOR EACH ROW BEGIN
  INSERT INTO memory_search(rowid, id, app_name, title, link, text)
  VALUES (new.rowid, new.id, new.app_name, new.title, new.link, new.text);
  INSERT INTO memory_slots(slot, app_name, count, bytes)
  VALUES ()sql" + HistoryStore::slot("new.timestamp") +
                                      R"sql(, new.app_name, 1, new.bytes)
  ON CONFLICT (slot, app_name) DO UPDATE SET count = count + 1, bytes = bytes + excluded.bytes;
END;
CREATE TRIGGER memories_delete AFTER DELETE ON memories FOR EACH ROW BEGIN
  INSERT INTO memory_search(memory_search, rowid, id, app_name, title, link, text)
  VALUES ('delete', old.rowid, old.id, old.app_name, old.title, old.link, old.text);
  UPDATE memory_slots SET count = count - 1, bytes = bytes - old.bytes
  WHERE slot = )sql" + HistoryStore::slot("old.timestamp") +
                                      R"sql( AND app_name = old.app_name;
  DELETE FROM memory_slots
  WHERE slot = )sql" + HistoryStore::slot("old.timestamp") +
                                      R"sql( AND app_name = old.app_name AND count = 0;
END;)sql";
    return script;
}

const char* const version4 = "CREATE INDEX IF NOT EXISTS memories_app ON memories(app_name, bundle_id);";

const char* const version5 = R"sql(CREATE TABLE IF NOT EXISTS embeddings (
  id TEXT NOT NULL,
  model TEXT NOT NULL,
  vector BLOB NOT NULL,
  PRIMARY KEY (id, model)
) WITHOUT ROWID;
CREATE TRIGGER IF NOT EXISTS memories_embedding_delete AFTER DELETE ON memories FOR EACH ROW BEGIN
  DELETE FROM embeddings WHERE id = old.id;
END;)sql";

// Whether the full-text index has its secure-delete option on already.
bool securelyDeletes(sqlite3* db) {
    sqlite3_stmt* handle = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT v FROM memory_search_config WHERE k = 'secure-delete'", -1, &handle, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(handle);
        return false;
    }
    Statement statement(handle);
    return sqlite3_step(handle) == SQLITE_ROW && sqlite3_column_int(handle, 0) == 1;
}

// Whether the database holds any table, index or trigger; a database that cannot be read
// counts as having one, and the steps that follow report it.
bool holdsSchema(sqlite3* db) {
    sqlite3_stmt* handle = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &handle, nullptr) != SQLITE_OK) {
        sqlite3_finalize(handle);
        return true;
    }
    Statement statement(handle);
    return sqlite3_step(handle) != SQLITE_ROW || sqlite3_column_int64(handle, 0) > 0;
}

// Copies a regular file of the folder to a new file (0600) beside it; false when it could not.
bool copyWithin(int folder, const std::string& from, const std::string& to) {
    const UniqueFd source = LibraryFolder::openRegular(folder, from);
    if (!source) return false;
    UniqueFd target(::openat(folder, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!target) return false;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(source.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(target.get(), buffer + written, static_cast<std::size_t>(n - written));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return false;
            written += w;
        }
    }
    return target.close() == 0;
}

// A copy of the database files beside them, under a name no later start reuses; the name of
// the copied database, or none when it could not be copied.
std::optional<std::string> keepCopy(int root) {
    const std::string stamp = std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    const std::string kept = std::string(databaseName) + ".kept-" + stamp;
    for (const char* suffix : {"", "-wal"}) {
        const std::string from = std::string(databaseName) + suffix;
        if (!LibraryFolder::status(root, from)) continue;
        if (!copyWithin(root, from, kept + suffix)) return std::nullopt;
    }
    return kept;
}

// The database and the companions SQLite opens beside it.
constexpr const char* databaseSuffixes[] = {"", "-wal", "-shm", "-journal"};

// Removes the database files an opening made and then could not set up (on a full disk, say):
// an empty file left behind would stand for a library that never held anything.
void removeMadeDatabase(int root) {
    for (const char* suffix : databaseSuffixes) {
        const std::string name = std::string(databaseName) + suffix;
        ::unlinkat(root, name.c_str(), 0);
    }
}

// The first of the database's files that must not reach SQLite: a link (SQLite would work on
// the file it points at), a file with another name elsewhere (a hard link: it would be made
// owner-only and written into wherever that name lies) or anything but a regular file (a FIFO
// holds the open for good).
struct UnfitFile {
    enum class Kind { link, hardLink, other };
    std::string name;
    Kind kind;
};
std::optional<UnfitFile> unfitDatabaseFile(int root) {
    for (const char* suffix : databaseSuffixes) {
        const std::string name = std::string(databaseName) + suffix;
        const auto info = LibraryFolder::status(root, name);
        if (!info) continue;
        if (S_ISLNK(info->st_mode)) return UnfitFile{name, UnfitFile::Kind::link};
        if (!S_ISREG(info->st_mode)) return UnfitFile{name, UnfitFile::Kind::other};
        if (info->st_nlink > 1) return UnfitFile{name, UnfitFile::Kind::hardLink};
    }
    return std::nullopt;
}

// What the owner reads about a link in place of a database file; none for a file that is no
// link. The application would save into a hard link; quillory-mcp, which saves nothing, would
// read whatever the file's other name is used for.
enum class Opening { readWrite, readingOnly };
std::optional<std::string> linkRefusal(const fs::path& library, const UnfitFile& unfit, Opening opening) {
    const std::string path = (library / unfit.name).string();
    const std::string plainCopy = " To keep using this history, put a plain copy of the file in its place.";
    switch (unfit.kind) {
    case UnfitFile::Kind::link:
        return path + " is a link to another file. Quillory does not follow links in its library folder, so it "
                      "leaves the history database as it is.";
    case UnfitFile::Kind::hardLink:
        if (opening == Opening::readingOnly) {
            return path + " is a hard link: the same file also has another name elsewhere. A change made to it under "
                          "that other name would get round the locks that keep reading apart from writing, so "
                          "quillory-mcp could read the history halfway through the change. It reads nothing from "
                          "it." + plainCopy;
        }
        return path + " is a hard link: the same file also has another name elsewhere, and saving screenshots into "
                      "it would change that file too. Quillory leaves it as it is." + plainCopy;
    case UnfitFile::Kind::other: break;
    }
    return std::nullopt;
}

// Sets the owner's regular database files in the folder to 0600, following no link and
// leaving a file with a second name elsewhere as it is. The files are not opened: closing a
// descriptor of a file drops every lock this process holds on it, SQLite's included.
void tightenDatabaseFiles(int root) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string name = std::string(databaseName) + suffix;
        const auto info = LibraryFolder::status(root, name);
        if (info && S_ISREG(info->st_mode) && info->st_nlink == 1 && info->st_uid == ::geteuid() &&
            (info->st_mode & 07777) != 0600) {
            ::fchmodat(root, name.c_str(), 0600, AT_SYMLINK_NOFOLLOW);
        }
    }
}

// The screenshot files of an open picture folder, temporary copies of interrupted writes left
// out, counted up to `upTo`; 0 when it cannot be listed.
std::size_t countPictures(int images, std::size_t upTo) {
    std::vector<std::string> names;
    try {
        names = LibraryFolder::regularFiles(images, {});
    } catch (const fs::filesystem_error&) {
        return 0;
    }
    std::size_t found = 0;
    for (const auto& name : names) {
        if (found >= upTo) break;
        if (name.find(".tmp-") == std::string::npos) ++found;
    }
    return found;
}

// A picture folder given by its path, opened without following a link in its place.
UniqueFd openPictureFolder(const fs::path& images) {
    return UniqueFd(::open(images.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

fs::path withoutTrailingSlash(const fs::path& path) {
    return path.has_filename() || !path.has_parent_path() ? path : path.parent_path();
}

std::string pictureCount(std::size_t pictures) {
    return pictures == 1 ? std::string("1 screenshot")
                         : text::formattedCount(static_cast<std::int64_t>(pictures)) + " screenshots";
}

}  // namespace

HistoryStore::HistoryStore(const fs::path& root, std::optional<ImageVault> vault)
    : root_(root), vault_(std::move(vault)) {
    const fs::path library = withoutTrailingSlash(root_);
    if (library.has_parent_path() && library.parent_path() != library) LibraryFolder::createPrivateFolder(library.parent_path());
    rootFolder_ = LibraryFolder::open(AT_FDCWD, library.string(), library, true);
    folder("Images", true);
    folder("Pending", true);
    AtExit tighten{[this] { tightenDatabaseFiles(rootFolder_.get()); }};

    if (const auto unfit = unfitDatabaseFile(rootFolder_.get())) {
        throw StoreError(
            linkRefusal(library, *unfit, Opening::readWrite).value_or("Could not open the history database."));
    }
    // A database that lost its content, or went, while the pictures stayed must not become a
    // new, empty library: recording would go on into it, and deleting all history would then
    // take the older pictures as strays.
    const bool existed = LibraryFolder::status(rootFolder_.get(), databaseName).has_value();
    if (!existed) {
        if (const std::size_t pictures = countPictures(folder("Images").get(), SIZE_MAX); pictures > 0) {
            throw StoreError("The history database is missing, but the library folder holds " + pictureCount(pictures) +
                             ". Nothing will be recorded until the database is back or the screenshots are moved "
                             "elsewhere.");
        }
    }
    const auto file = databaseFile();
    const bool opened = file && sqlite3_open_v2(file->c_str(), &db_,
                                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX |
                                                    SQLITE_OPEN_NOFOLLOW,
                                                nullptr) == SQLITE_OK;
    // What this opening made goes again when it fails before the database is set up.
    AtExit unmade{[this, existed] {
        if (!existed && !db_) removeMadeDatabase(rootFolder_.get());
    }};
    if (!opened) closeAndThrow(db_, "Could not open the history database.");
    // Another program may hold the database for a moment (an sqlite3 shell's write, a tool
    // that tidies the file): a save waits that out instead of stopping recording at once. A
    // longer hold still fails, with StoreError::heldMessage, so that the store's one worker
    // is not held up for good.
    sqlite3_busy_timeout(db_, heldWait);
    if (existed && !holdsSchema(db_)) {
        if (const std::size_t pictures = countPictures(folder("Images").get(), SIZE_MAX); pictures > 0) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
            const std::optional<std::string> kept = keepCopy(rootFolder_.get());
            throw StoreError("The history database is empty, but the library folder holds " + pictureCount(pictures) +
                             ". Nothing will be recorded into it." +
                             (kept ? " A copy of the database was kept as " + *kept + " in " + root_.string() + "."
                                   : std::string()));
        }
    }
    if (auto failure = execute(db_, baseScript)) closeAndThrow(db_, *failure);
    if (auto failure = upgrade(db_)) closeAndThrow(db_, *failure);
    schemaVersion_ = userVersion(db_);
    noteDamage(checkedIndex());
    // The option is kept in the file: set it only where it is not on yet, so that opening a
    // library writes nothing into it (a damaged one must stay as it was).
    purgesDeletedTerms_ =
        securelyDeletes(db_) ||
        (damage_.empty() && !execute(db_, "INSERT INTO memory_search(memory_search, rank) VALUES('secure-delete', 1)"));
    startCheck(*file, false);
}

HistoryStore::HistoryStore(ReadingOnly, const fs::path& root) : root_(root) {
    const auto path = root_ / databaseName;
    const std::string cannotOpen = "Could not open the history database at " + path.string() + ".";
    // Only looked into, never listed: a folder the reader may enter but not list will do.
    rootFolder_ = UniqueFd(::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!rootFolder_ || !LibraryFolder::status(rootFolder_.get(), databaseName)) {
        throw StoreError("No Quillory library at " + root_.string() + ".");
    }
    if (const auto unfit = unfitDatabaseFile(rootFolder_.get())) {
        throw StoreError(linkRefusal(withoutTrailingSlash(root_), *unfit, Opening::readingOnly).value_or(cannotOpen));
    }
    const auto file = databaseFile();
    if (!file) throw StoreError(cannotOpen);
    if (sqlite3_open_v2(file->c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        closeAndThrow(db_, cannotOpen);
    }
    // The application may hold the log briefly while it recovers or checkpoints it; wait for
    // that instead of failing a read with "database is locked".
    sqlite3_busy_timeout(db_, 1000);
    int failure = SQLITE_OK;
    schemaVersion_ = readUserVersion(db_, failure);
    // A program that keeps the file to itself hides the version: taken for 0, it would leave
    // titles and addresses out of every answer for the life of the process.
    if (StoreError::isHeldCode(failure)) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw StoreError(cannotOpen, failure);
    }
    noteDamage(checkedIndex());
    startCheck(*file, true);
}

std::unique_ptr<HistoryStore> HistoryStore::openReadingOnly(const fs::path& root) {
    return std::unique_ptr<HistoryStore>(new HistoryStore(ReadingOnly{}, root));
}

UniqueFd HistoryStore::folder(const char* name, bool create) const {
    return LibraryFolder::open(rootFolder_.get(), name, root_ / name, create);
}

UniqueFd HistoryStore::pendingIfPresent() const {
    return LibraryFolder::openIfPresent(rootFolder_.get(), "Pending", root_ / "Pending");
}

std::vector<std::string> HistoryStore::markers(const UniqueFd& pending) const {
    if (!pending) return {};
    return LibraryFolder::regularFiles(pending.get(), root_ / "Pending");
}

std::optional<fs::path> HistoryStore::databaseFile() const {
    // SQLite opens by name: given the folder's own path, with no link left in it, it can be
    // told to refuse every link it meets. The folder must still be the one opened.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(root_.c_str(), nullptr), &std::free);
    struct stat named {}, opened {};
    if (!resolved || ::stat(resolved.get(), &named) != 0 || ::fstat(rootFolder_.get(), &opened) != 0 ||
        named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
        return std::nullopt;
    }
    return fs::path(resolved.get()) / databaseName;
}

HistoryStore::~HistoryStore() {
    // The check may still keep what it found: it goes before the connection does.
    check_.reset();
    sqlite3_close_v2(db_);
}

std::string HistoryStore::slot(std::string_view x) {
    const std::string e(x);
    return "(CAST(" + e + " / 900 AS INTEGER) - (" + e + " < CAST(" + e + " / 900 AS INTEGER) * 900))";
}

int HistoryStore::userVersion(sqlite3* db) {
    int failure = SQLITE_OK;
    return readUserVersion(db, failure);
}

std::optional<std::string> HistoryStore::upgrade(sqlite3* db) {
    sqlite3_stmt* handle = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &handle, nullptr) != SQLITE_OK) {
        sqlite3_finalize(handle);
        return std::string(sqlite3_errmsg(db));
    }
    int start = 0;
    {
        Statement statement(handle);
        // A version that cannot be read is not version 0: running every step again would drop
        // the full-text index and then fail for good on columns that exist already.
        switch (sqlite3_step(handle)) {
        case SQLITE_ROW: start = sqlite3_column_int(handle, 0); break;
        case SQLITE_DONE: break;
        default: return std::string(sqlite3_errmsg(db));
        }
    }

    const std::pair<int, std::string_view> steps[] = {{2, version2()}, {3, version3()}, {4, version4}, {5, version5}};
    for (const auto& [version, script] : steps) {
        if (version <= start) continue;
        const std::string batch = "BEGIN IMMEDIATE;\n" + std::string(script) + "\nPRAGMA user_version = " +
                                  std::to_string(version) + ";\nCOMMIT;";
        if (auto failure = execute(db, batch)) {
            execute(db, "ROLLBACK");
            return failure;
        }
        execute(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    return std::nullopt;
}

std::size_t HistoryStore::picturesIn(const fs::path& images, std::size_t upTo) {
    const UniqueFd folder = openPictureFolder(images);
    return folder ? countPictures(folder.get(), upTo) : 0;
}

std::size_t HistoryStore::sealedPicturesIn(const fs::path& images) {
    const UniqueFd folder = openPictureFolder(images);
    if (!folder) return 0;
    std::vector<std::string> names;
    try {
        names = LibraryFolder::regularFiles(folder.get(), images);
    } catch (const fs::filesystem_error&) {
        return 0;
    }
    std::size_t sealed = 0;
    for (const auto& name : names) {
        const UniqueFd file = LibraryFolder::openRegular(folder.get(), name);
        if (!file) continue;
        std::uint8_t head[4];
        ssize_t n;
        do {
            n = ::read(file.get(), head, sizeof head);
        } while (n < 0 && errno == EINTR);
        if (n > 0 && ImageVault::isSealed(std::span(head, static_cast<std::size_t>(n)))) ++sealed;
    }
    return sealed;
}

void HistoryStore::tightenDatabasePermissions(const fs::path& folder) {
    if (const UniqueFd opened = UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))) {
        tightenDatabaseFiles(opened.get());
    }
}

Statement HistoryStore::statement(std::string_view sql) {
    sqlite3_stmt* handle = nullptr;
    const int result = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &handle, nullptr);
    Statement prepared(handle);
    if (result != SQLITE_OK || !handle) throw StoreError::ofConnection(db_);
    return prepared;
}

void HistoryStore::bind(const std::vector<std::string>& values, Statement& statement) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        sqlite3_bind_text64(statement.get(), static_cast<int>(i + 1), values[i].data(), values[i].size(),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
    }
}

}  // namespace quillory
