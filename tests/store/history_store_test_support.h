// Shared by the history store tests: a scratch folder, a scoped environment variable and a
// plain SQLite connection for building fixtures and looking at what the store wrote.
#pragma once

#include "support/scratch.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace quillory::testing {

// A second connection to a library's database, independent of any store.
class Database {
public:
    explicit Database(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
    }
    ~Database() { sqlite3_close_v2(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message + " in: " + sql);
        }
    }
    // Every row of a query, each column as text ("NULL" for NULL).
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
        std::vector<std::vector<std::string>> out;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = sqlite3_column_text(statement, i);
                row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        return out;
    }
    std::string value(const std::string& sql) {
        const auto all = rows(sql);
        return all.empty() || all.front().empty() ? std::string() : all.front().front();
    }
    sqlite3* handle() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Takes a current library back to what an older release left at `version` (2, 3 or 4): what
// each later version added is removed, the rows and slot counters stay.
inline void takeBackTo(const std::filesystem::path& root, int version) {
    Database db(root / "history.sqlite");
    db.exec("DROP TRIGGER memories_embedding_delete; DROP TABLE embeddings;");
    if (version < 4) db.exec("DROP INDEX memories_app;");
    if (version < 3) {
        db.exec("DROP TRIGGER memories_insert; DROP TRIGGER memories_delete; DROP TABLE memory_search; "
                "ALTER TABLE memories DROP COLUMN link; ALTER TABLE memories DROP COLUMN title;");
    }
    db.exec("PRAGMA user_version = " + std::to_string(version));
}

inline std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace quillory::testing
