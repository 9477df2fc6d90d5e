// A library whose full-text index is damaged as a failing disk or a stray write leaves one:
// pages of the index's own tables overwritten with random bytes, the header page and every
// other table kept. For the store's, quillory-mcp's, the model's and the window's tests.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillory::testing {

// The four tables FTS5 keeps the index in.
inline const std::vector<std::string>& searchIndexTables() {
    static const std::vector<std::string> tables = {"memory_search_data", "memory_search_idx",
                                                    "memory_search_docsize", "memory_search_config"};
    return tables;
}

// Tables an answer reads besides the list of screenshots and the full-text index, each with the
// sentence that names it.
struct AnsweredTable {
    const char* table;
    const char* sentence;
};
inline constexpr AnsweredTable answeredTables[] = {
    {"memory_slots", "The history database is damaged (the totals)."},
    {"embeddings", "The history database is damaged (the search by meaning)."},
};

// The first page of each named table or index of a closed library, as SQLite numbers pages.
inline std::vector<std::int64_t> firstPages(const std::filesystem::path& library,
                                           const std::vector<std::string>& objects) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((library / "history.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open the library's database");
    }
    std::vector<std::int64_t> pages;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = ?", -1, &statement, nullptr);
    for (const std::string& object : objects) {
        sqlite3_bind_text(statement, 1, object.c_str(), -1, SQLITE_TRANSIENT);
        const bool found = sqlite3_step(statement) == SQLITE_ROW;
        if (found) pages.push_back(sqlite3_column_int64(statement, 0));
        sqlite3_reset(statement);
        if (!found) {
            sqlite3_finalize(statement);
            sqlite3_close(db);
            throw std::runtime_error("no table or index " + object);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return pages;
}

// Overwrites whole pages of a closed library's database with random bytes. Page 1, which holds
// the header and the list of tables, is never among them.
inline void overwritePages(const std::filesystem::path& library, const std::vector<std::int64_t>& pages,
                           std::uint32_t seed = 72) {
    const std::filesystem::path database = library / "history.sqlite";
    std::int64_t pageSize = 0;
    {
        std::ifstream file(database, std::ios::binary);
        unsigned char header[18] = {};
        file.read(reinterpret_cast<char*>(header), sizeof header);
        pageSize = header[16] << 8 | header[17];
        if (pageSize == 1) pageSize = 65536;
    }
    std::mt19937 random(seed);
    std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
    for (const std::int64_t page : pages) {
        if (page <= 1) throw std::invalid_argument("the header page is kept");
        std::string bytes(static_cast<std::size_t>(pageSize), '\0');
        for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
        file.seekp((page - 1) * pageSize);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

// Overwrites the first page of each of the index's tables named (all four by default). In a
// library of a few screenshots each of these tables is that one page.
inline void damageSearchIndex(const std::filesystem::path& library,
                              const std::vector<std::string>& tables = searchIndexTables()) {
    overwritePages(library, firstPages(library, tables));
}

}  // namespace quillory::testing
