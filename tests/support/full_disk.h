// A disk that fills up and gets room again, as SQLite meets it: while it is full, every write
// into a database file, its log or its journal fails with SQLITE_FULL, as the system's write
// does on a full disk; files are still made (a full disk has room for an empty one). For the
// store's and the model's tests of a full disk, which no test can make of the real one.
//
//     FullDisk disk;            // made before any store opens, gone after the last one closed
//     disk.setFull(true);
//
// It is SQLite's default file layer while it lives: every connection opened meanwhile goes
// through it. One at a time.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <stdexcept>

namespace quillory::testing {

class FullDisk {
public:
    FullDisk() {
        real() = sqlite3_vfs_find(nullptr);
        if (!real()) throw std::runtime_error("SQLite has no file layer");
        vfs_ = *real();
        vfs_.zName = "quillory-full-disk";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real()->szOsFile;
        vfs_.pAppData = nullptr;
        vfs_.xOpen = open;
        if (sqlite3_vfs_register(&vfs_, 1) != SQLITE_OK) throw std::runtime_error("cannot register the full disk");
    }
    ~FullDisk() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real(), 1);
        full().store(false);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    void setFull(bool isFull) { full().store(isFull); }

private:
    // The file as the layer below opened it, right after this header.
    struct File {
        sqlite3_file base;
        sqlite3_file* below;
    };

    static sqlite3_vfs*& real() {
        static sqlite3_vfs* vfs = nullptr;
        return vfs;
    }
    static std::atomic<bool>& full() {
        static std::atomic<bool> isFull{false};
        return isFull;
    }
    static sqlite3_file* below(sqlite3_file* file) { return reinterpret_cast<File*>(file)->below; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        File* shim = reinterpret_cast<File*>(file);
        shim->below = reinterpret_cast<sqlite3_file*>(shim + 1);
        shim->base.pMethods = nullptr;
        const int result = real()->xOpen(real(), name, shim->below, flags, outFlags);
        if (shim->below->pMethods) shim->base.pMethods = &methods();
        return result;
    }

    static const sqlite3_io_methods& methods() {
        static const sqlite3_io_methods table = [] {
            sqlite3_io_methods m{};
            m.iVersion = 3;
            m.xClose = [](sqlite3_file* f) { return below(f)->pMethods->xClose(below(f)); };
            m.xRead = [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
                return below(f)->pMethods->xRead(below(f), data, amount, offset);
            };
            m.xWrite = [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
                if (full().load()) return SQLITE_FULL;
                return below(f)->pMethods->xWrite(below(f), data, amount, offset);
            };
            m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return below(f)->pMethods->xTruncate(below(f), size); };
            m.xSync = [](sqlite3_file* f, int flags) { return below(f)->pMethods->xSync(below(f), flags); };
            m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return below(f)->pMethods->xFileSize(below(f), size); };
            m.xLock = [](sqlite3_file* f, int lock) { return below(f)->pMethods->xLock(below(f), lock); };
            m.xUnlock = [](sqlite3_file* f, int lock) { return below(f)->pMethods->xUnlock(below(f), lock); };
            m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
                return below(f)->pMethods->xCheckReservedLock(below(f), out);
            };
            m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
                return below(f)->pMethods->xFileControl(below(f), op, arg);
            };
            m.xSectorSize = [](sqlite3_file* f) { return below(f)->pMethods->xSectorSize(below(f)); };
            m.xDeviceCharacteristics = [](sqlite3_file* f) {
                return below(f)->pMethods->xDeviceCharacteristics(below(f));
            };
            m.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
                return below(f)->pMethods->xShmMap(below(f), region, size, extend, out);
            };
            m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
                return below(f)->pMethods->xShmLock(below(f), offset, n, flags);
            };
            m.xShmBarrier = [](sqlite3_file* f) { below(f)->pMethods->xShmBarrier(below(f)); };
            m.xShmUnmap = [](sqlite3_file* f, int remove) { return below(f)->pMethods->xShmUnmap(below(f), remove); };
            m.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
                return below(f)->pMethods->xFetch(below(f), offset, amount, out);
            };
            m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
                return below(f)->pMethods->xUnfetch(below(f), offset, page);
            };
            return m;
        }();
        return table;
    }

    sqlite3_vfs vfs_{};
};

}  // namespace quillory::testing
