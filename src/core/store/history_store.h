// One open history library: its folder, the SQLite database with the full-text index and the
// 15-minute slot counters, the schema migrations, and the queries on it.
//
// Every public operation takes the store's one mutex, so operations run one at a time on the
// single connection (opened in SQLite's serialized mode). Private helpers expect the caller to
// hold the mutex. The static functions touch no store state and may be called from any thread.
#pragma once

#include "core/store/image_vault.h"
#include "core/store/library_folder.h"
#include "core/store/library_stats.h"
#include "core/store/memory.h"
#include "core/store/sqlite_statement.h"
#include "core/store/vector.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class RowidSet;
class StoreError;

class HistoryStore {
public:
    // Opens, creating when needed, the library in `root` read-write (the application): makes
    // the folder, Images and Pending (0700), opens or creates history.sqlite in WAL mode,
    // migrates it to the current schema and leaves the database files at 0600. New pictures
    // are sealed with `vault`, or stored plain without one.
    // The library's folders and database files are used only as they are: a link in their
    // place (a database file with another name elsewhere too), or a folder of another user,
    // is refused (StoreError) and left untouched; the owner's folders are made owner-only. No
    // database is made beside screenshots that lost theirs.
    // Throws std::filesystem::filesystem_error for folder failures, StoreError otherwise.
    explicit HistoryStore(const std::filesystem::path& root, std::optional<ImageVault> vault = std::nullopt);

    // Opens an existing library read-only (the MCP server): creates, migrates and changes
    // nothing, and reads whatever schema version it finds. A database file that is a link, a
    // FIFO or anything but a regular file is not opened; a link of either kind is refused with
    // the sentence the read-write open gives. Throws StoreError.
    static std::unique_ptr<HistoryStore> openReadingOnly(const std::filesystem::path& root);

    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    static constexpr int currentSchemaVersion = 5;

    const std::filesystem::path& root() const { return root_; }
    // The folder of the picture files; depends only on root, so any thread may read it.
    std::filesystem::path images() const { return root_ / "Images"; }
    // Whether the full-text index purges deleted terms itself (FTS5 secure-delete accepted at
    // a read-write open); when false, deletions must rebuild the index.
    bool purgesDeletedTerms() const { return purgesDeletedTerms_; }
    // The database's user version when the store opened; 0 when it could not be read.
    int schemaVersion() const { return schemaVersion_; }

    // --- Reading ---

    // Every stored vector of `model`, row by row, as its memory id and its stored bytes
    // (little-endian binary16), in the table's order; `rows`, when given, is called once with
    // their number before the first. Nothing is copied: the views last for one call, so a caller can keep
    // many thousands of rows compactly. Throws StoreError.
    void forEachEmbedding(const std::string& model, const std::function<void(std::size_t rows)>& rows,
                          const std::function<void(std::string_view id, std::span<const std::uint8_t> data)>& row);

    // Memories that hold any telling word of `question`, best match first (bm25; the window
    // title weighs most, then the page address). Equal ranks come in saving order, or with an
    // application by bundle identifier, then saving order. Limit clamped to 1...200.
    std::vector<Memory> candidates(const std::string& question, std::optional<double> day,
                                   const std::optional<std::string>& app, int limit);
    // Memories newest first, filtered by every word of `query` (prefix match; an empty query
    // filters nothing), the local day holding `day` and the exact application name. Limit
    // clamped to 1...86400. Without `withText` the recognised text is left empty.
    std::vector<Memory> fetch(const std::string& query, std::optional<double> day,
                              const std::optional<std::string>& app, int limit, bool withText);
    // Totals of the whole library from the slot counters (no scan of the memories).
    LibraryStats stats();
    // The memories of the first 500 ids, in the order of the ids; unknown ids are skipped and
    // repeated ids repeat their memory.
    std::vector<Memory> memories(const std::vector<std::string>& ids);
    // SQLite's query plan of `sql` as one line, details joined by "; ". Diagnostic only.
    std::string queryPlan(const std::string& sql);
    // Local day start -> number of memories matching `query` and `app`.
    std::map<double, std::int64_t> dayCounts(const std::string& query,
                                             const std::optional<std::string>& app);

    // --- Pictures and the key that seals them ---

    std::optional<ImageVault> vault();
    void setVault(std::optional<ImageVault> vault);

    // --- Writing ---

    // Saves one screenshot crash-safely: a marker in Pending, the picture file (sealed with
    // the vault when there is one) written atomically and durably, then the row (the stored
    // size is set here; memory.bytes is not used), then the marker goes. Throws StoreError
    // for a bad name or time, an existing picture or a failed insert (nothing is left
    // behind), std::filesystem::filesystem_error for file failures.
    void save(const Memory& memory, std::span<const std::uint8_t> jpeg);
    // Deletes a memory with its picture, index entry, slot count and vectors; an unknown id
    // is no error.
    void deleteMemory(const std::string& id);
    // Deletes every memory stamped strictly before `before`.
    void prune(double before);
    // Deletes every memory, vector, picture file (referenced or not) and marker. A picture
    // that cannot be removed keeps its memory; the rest goes, then that failure is thrown.
    void deleteAll();
    // Brings saves that ended midway (markers older than `grace` seconds) to all or
    // nothing, and drops vectors whose memory is gone. Returns the picture files removed.
    int reconcile(double grace);
    // Seals up to `limit` plain picture files with the vault, raising their stored sizes;
    // returns how many were sealed (0 without a vault).
    int sealExistingPictures(int limit);
    // The JPEG bytes of a picture in Images, opened with the vault; none when it cannot be
    // read or opened, or the name is not a plain file name.
    std::optional<Bytes> picture(const std::string& named);

    // --- Damage ---

    // The account of the damage: SQLite's quick check of the whole database, the tables and
    // indexes it finds damaged, in the order it reports them. An index SQLite made itself
    // counts as its table, the full-text index's own tables as "memory_search"; an index
    // whose entries no longer add up to the rows of its table counts only where that table
    // reads sound. "sqlite_schema" when not even the list of tables can be read, "header"
    // when the file's header is no database's, "end" when the file is shorter than its header
    // says (its end cut off; SQLite would read the pages past it as empty), and
    // "history.sqlite" for damage that lies in no table (a free page, the list of free
    // pages). Empty when it finds none. With the full-text index too damaged to be opened,
    // SQLite's check cannot start: every table is then checked on its own. The account reads
    // the whole database, once: it runs where damage is first found or met, and once it finds
    // damage, the finding is kept. Waits for a reading of the check beside the store's
    // operations under way (see waitForCheck()) rather than read twice. Damage found so far
    // (damageFound()) is always among the parts.
    std::vector<std::string> damagedParts();
    // From the moment the store opens, a check runs beside its operations, on a connection of
    // its own: every table is read page by page (the full-text index's large tables and the
    // list of screenshots first), and the full-text index must name as many screenshots as
    // the list holds. Where there is damage (found by opening or by this reading) the account
    // of damagedParts() is made. Its result is one of three: sound, damaged, or not yet known
    // where a reading could not read the database (another program holding it, a read the
    // disk failed, no memory); then it reads again, after a pause that grows from 1 s to
    // 5 minutes and that a wait for it cuts short. Searches and saves go on meanwhile.
    // Waits, taking nothing of the store, until the check has ended or until a reading of it
    // could not read the database, or until `stop` is asked; returns damageFound(), or throws
    // that reading's failure (StoreError) where no damage is known and the check has not
    // ended: such a history is not known to be sound.
    std::vector<std::string> waitForCheck(std::stop_token stop = {});
    // Thrown in place of that wait, by a search that found nothing before the check has ended,
    // where searches are told not to wait for it (setSearchesWaitForCheck): the caller waits
    // for the check itself (waitForCheck()) and searches again. Deliberately no std::exception:
    // the handlers for failures must not take it for one.
    struct CheckUnderWay {};
    // Whether a search that found nothing waits for the check before it says so (the default,
    // for a caller that asks one thing at a time), or throws CheckUnderWay at once: a caller
    // that runs the store's operations in order on one thread would hold every save and read
    // queued behind it for the seconds the check takes in a large library.
    void setSearchesWaitForCheck(bool wait);
    // The damage known without reading the whole database: what opening found (the index's
    // configuration and its table of leaves page by page, then the index searched once), what
    // the check beside the store's operations or a search met, what damagedParts() found, and
    // a file cut short under a write. Once there is any, the store writes nothing more into
    // the database, not even the checkpoint of closing: what is left stays as it was for the
    // owner to copy. And every search by words fails with the sentence for it (isDamage()):
    // a history known to be damaged never answers that nothing matches, nor with a list that
    // the damage may have cut short. A search that meets damage, or whose rows the full-text
    // index names but the list of screenshots does not hold, makes the account and fails with
    // its sentence; so does a write that meets damage. A search that finds nothing says so
    // only of a history the check has found sound: until it has, it waits for the check,
    // letting go of the store meanwhile, and fails with the check's failure where the check
    // could not read the database (where searches do not wait, it throws CheckUnderWay). One
    // that finds something answers from the pages it read (its rows are real), once the check
    // has read the small tables (the totals, the index's configuration and list of segments;
    // in a database of up to 32 MB, every table, which takes about as long as a search):
    // damage there is never left to chance.
    std::vector<std::string> damageFound();
    // The owner's sentence for the parts damagedParts() finds: "The history database is
    // damaged (the search index)."
    std::string damageMessage();
    // The owner's words for a part damagedParts() names: "the search index", "a part of the
    // history" for damage in no table.
    static std::string partName(std::string_view part);
    // The sentence for damaged parts, each told once, in order.
    static std::string damageMessage(const std::vector<std::string>& parts);

    // The screenshot files in a picture folder, temporary copies of interrupted writes left
    // out, counted up to `upTo`; 0 when the folder cannot be listed.
    static std::size_t picturesIn(const std::filesystem::path& images,
                                  std::size_t upTo = std::numeric_limits<std::size_t>::max());
    // The sealed picture files in a picture folder (those that begin with the marker).
    static std::size_t sealedPicturesIn(const std::filesystem::path& images);

    // The regular files directly in a folder (no links, no subfolders); empty when the
    // folder does not exist. Throws std::filesystem::filesystem_error.
    static std::vector<std::filesystem::path> files(const std::filesystem::path& in);
    // Removes a file; a missing one is no error. Throws std::filesystem::filesystem_error.
    static void removeFile(const std::filesystem::path& at);
    // Whether a picture file name may be joined to the Images folder: not empty, not "." or
    // "..", without "/" or NUL.
    static bool isPlainFileName(std::string_view name);

    // --- Stored vectors ---

    struct ToEmbed {
        std::string id;
        std::string text;
        std::string title;
        bool operator==(const ToEmbed&) const = default;
    };
    struct StoredVector {
        std::string id;
        Vector vector;
    };
    struct EmbeddingProgress {
        std::int64_t embedded = 0;
        std::int64_t total = 0;
        bool operator==(const EmbeddingProgress&) const = default;
    };

    // Memories without a vector of `model`, newest first; limit clamped to 1...5000.
    std::vector<ToEmbed> withoutEmbedding(const std::string& model, int limit);
    // Vectors stored for `model`, and memories in the library.
    EmbeddingProgress embeddingProgress(const std::string& model);
    // Stores a batch in one transaction, replacing vectors of the same (id, model), skipping
    // ids without a memory and refusing vectors of no length or of another length than the
    // model's others (those stored, else the batch's first); all or nothing.
    void saveEmbeddings(const std::vector<StoredVector>& vectors, const std::string& model);
    // Removes the vectors of `model` of another length than most of its vectors have (a build
    // that stored whatever a server answered left them), so that their screenshots are read
    // again; returns how many.
    std::int64_t removeStrayEmbeddings(const std::string& model);
    // The model with the most vectors; none when there are none or they cannot be counted.
    std::optional<std::string> widestEmbeddingModel();
    // Every vector of `model` as stored; rows of unreadable bytes are skipped.
    std::vector<StoredVector> embeddings(const std::string& model);

    // --- Expressions (pure) ---

    // FTS5 expression requiring every word of `text` as a prefix, each in all its dotted and
    // dotless i spellings; none when the text holds no word.
    static std::optional<std::string> searchExpression(std::string_view text);
    // FTS5 expression matching any telling word of a question (at most 12); none when the
    // question holds no word of two characters or more.
    static std::optional<std::string> questionExpression(std::string_view question);
    // Every spelling of a lower-case word in which each of its one to three letters i or ı may
    // be either, ordered as a binary count (i = 0, first letter most significant); the word
    // alone when it has none or four or more.
    static std::vector<std::string> dotlessVariants(std::string_view word);

    // --- Helpers that use no store state ---

    // SQL text of the 15-minute slot of a timestamp expression: floor(x / 900), also below 0.
    static std::string slot(std::string_view expression);
    // A connection's user version; 0 when it cannot be read.
    static int userVersion(sqlite3* db);
    // The check behind damagedParts(), made on a connection to a database.
    static std::vector<std::string> damagedPartsOf(sqlite3* db);
    // Runs the pending migration steps; none on success, else SQLite's message.
    static std::optional<std::string> upgrade(sqlite3* db);
    // Sets history.sqlite and its -wal and -shm companions to 0600 where they are regular
    // files of the owner with no other name; a link is not followed.
    static void tightenDatabasePermissions(const std::filesystem::path& folder);

private:
    // How long, in milliseconds, a write of the read-write store waits for another program
    // that holds the database before it fails with StoreError::heldMessage.
    static constexpr int heldWait = 5000;
    struct ReadingOnly {};
    HistoryStore(ReadingOnly, const std::filesystem::path& root);

    // A folder of the library ("Images", "Pending") opened below the library's descriptor,
    // made first when `create` is set. Throws as LibraryFolder::open.
    UniqueFd folder(const char* name, bool create = false) const;
    // The names of the files in Pending. A Pending that is gone holds none: the next save
    // makes it again. Throws as folder().
    std::vector<std::string> markers(const UniqueFd& pending) const;
    // Pending as folder() opens it; no descriptor when it is gone.
    UniqueFd pendingIfPresent() const;
    // The database's file name for SQLite: the library's own path with its links resolved,
    // so that SQLite may refuse any link it meets; none when the folder moved meanwhile.
    std::optional<std::filesystem::path> databaseFile() const;
    // What opening checks: the full-text index's small tables read page by page (its
    // configuration and its list of segments, a few pages even in a large library), then the
    // index opened and searched once: {"memory_search"} when any of it fails, else empty.
    std::vector<std::string> checkedIndex();
    // Makes the account of damagedParts() on the store's connection, unless made already.
    // `met`: a search met damage, which is the full-text index's where the check names no
    // part (its own records, rows it names that are gone).
    void account(bool met);
    // The check beside the store's operations (history_store_damage.cpp), started last by
    // each opening, on the database file opened.
    class Check;
    void startCheck(const std::filesystem::path& database, bool readingOnly);
    // Makes checks started from now on wait before they read anything, until let go. Tests
    // hold them to see what a store does before its check has ended.
    static void holdChecks(bool held, bool whileReading = false);
    // Keeps damage found and stops every write from here on.
    void noteDamage(const std::vector<std::string>& parts);
    // Keeps what the check beside the store found; `accounted`: the parts are the account.
    void noteCheck(const std::vector<std::string>& parts, bool accounted);
    // Throws before anything is touched once damage is known, or the file is shorter than its
    // pages (the damage is then known).
    void refuseWritingIfDamaged();
    // A write met `error`: damage makes the account, so that nothing more is written.
    void metInWriting(const StoreError& error);
    // Throws the sentence for the damage known, once there is any.
    void refuseSearchingIfDamaged() const;
    // With mutex_ held: notes what the check beside the store found, once it has ended.
    void takeCheck();
    // With mutex_ held through `lock`, for a search that found nothing: unless the check beside
    // the store has ended, waits for it with the store let go, then fails with the damage it
    // found, or with its failure where it could not read the database. Where searches do not
    // wait, throws CheckUnderWay instead, once damage found so far has been told.
    void confirmNothingFound(std::unique_lock<std::mutex>& lock);
    // With mutex_ held through `lock`, for a search that found something: unless the check
    // beside the store has ended, waits (a few milliseconds, with the store let go) for it to
    // read the small tables, then fails with any damage found so far.
    void confirmSmallTablesRead(std::unique_lock<std::mutex>& lock);
    // Runs a search by words under `lock`: refused over a history known to be damaged; a search
    // that meets damage makes the account, so that the damage is known from then on, and fails
    // with its sentence.
    template <typename Search>
    auto searching(std::unique_lock<std::mutex>& lock, Search search) -> decltype(search());
    // With mutex_ held: moves the log into the database and empties it (a TRUNCATE checkpoint),
    // without waiting for readers; false when a reader held it back.
    bool truncateLog();
    // With mutex_ held: makes the checkpoint a deletion owes, where a reader held it back and
    // has let go since.
    void settleCheckpoint();

    // Prepares the whole text as one statement; throws StoreError with SQLite's message.
    Statement statement(std::string_view sql);
    // Binds the strings as UTF-8 text to parameters 1, 2, 3...; SQLite copies them.
    static void bind(const std::vector<std::string>& values, Statement& statement);
    // "SELECT" and the nine columns of a Memory, the text left empty without `withText`.
    std::string memoryColumns(bool withText) const;
    // The Memory of the current row of a statement whose nine columns are those of a Memory.
    static Memory memoryAt(const Statement& statement);
    // Steps a statement whose nine columns are those of a Memory, collecting the rows.
    static std::vector<Memory> readMemories(Statement& statement);
    // The memories of these rowids, in their order. Every rowid has its row: one without is
    // a full-text index out of step with the list of screenshots (StoreError, isDamage()).
    std::vector<Memory> memoriesAt(const std::vector<std::int64_t>& rowids, bool withText);
    // Throws that damage when fewer rows were found than the full-text index named.
    void refuseUnbacked(std::size_t found, std::size_t named) const;
    // Throws that damage when a row of `named` (rowids the full-text index gave) is not in the
    // list of screenshots.
    void refuseUnbacked(const RowidSet& named);
    // The rowids a statement gives in its first column, in its order.
    std::vector<std::int64_t> rowidsOf(const std::string& sql, const std::vector<std::string>& values);
    // How many rowids the list of screenshots spans, first to last (at most a few million).
    std::size_t rowidSpan();
    // Rowids of the rows the full-text expression matches.
    RowidSet matchingRowids(const std::string& expression);
    // Rowids of the rows of one application, from the application index.
    RowidSet applicationRowids(const std::string& app);
    // The rows matching the words (when given) and the application (when given), as far as
    // sets of rowids find them cheaply; `appChecked` false leaves the application to be
    // checked on each row. `narrowed`: a day or an application leaves rows of the words out,
    // so a row the index names that the list lacks would go unseen; up to a few thousand
    // matches, each is looked up.
    struct Filtered;
    Filtered filtered(const std::optional<std::string>& expression, const std::optional<std::string>& app,
                      bool narrowed);
    // The title and link columns, or empty stand-ins below schema version 3.
    std::string titleAndLinkColumns(std::string_view prefix = {}) const;
    std::map<std::string, std::string> bundles();
    // File names of the rows matching a fixed condition of the store.
    std::vector<std::string> referencedFilenames(std::string_view whereSQL, const std::vector<std::string>& values);
    // The one deletion routine: pictures first, then the rows in one transaction, with the
    // full-text index purged row by row or rebuilt. Rows whose picture cannot be removed are
    // kept, and that failure is thrown once the others are deleted.
    void remove(std::string_view whereSQL, const std::vector<std::string>& values);

    friend struct HistoryStoreTesting;

    std::filesystem::path root_;
    // The library folder itself, opened once: everything inside it is reached from here.
    UniqueFd rootFolder_;
    sqlite3* db_ = nullptr;
    bool purgesDeletedTerms_ = false;
    // The damage found so far (see damageFound()); while there is any, nothing more is
    // written, not a row nor a picture file.
    std::vector<std::string> damage_;
    // The whole database has been checked and found damaged: damage_ holds all it found.
    bool checked_ = false;
    // A search that found nothing waits for the check (setSearchesWaitForCheck).
    bool searchesWaitForCheck_ = true;
    // A deletion's checkpoint was held back by a reader: what it deleted may still be in the
    // database's files until the checkpoint is made.
    bool checkpointOwed_ = false;
    int schemaVersion_ = 0;
    std::optional<ImageVault> vault_;
    std::mutex mutex_;
    // Stopped and waited for before the connection closes; takes mutex_ only to keep what it
    // found and, in the application's store, to make an owed checkpoint once it lets go.
    std::shared_ptr<Check> check_;
};

}  // namespace quillory
