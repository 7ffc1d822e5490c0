// The browser side of the files: the game's folder is the page's memory, with the images built
// in, and the table is kept in the browser's IndexedDB for the page's origin, which every tab
// reads at once (localStorage reaches another tab only later, so two saves at one moment lost a
// result). The table is read from the store each time the game looks for it, read again once a
// save holds the lock the tabs share (navigator.locks), and written before the lock is let go.
#include "platform/posix/PosixFiles.h"
#include "platform/web/WebState.h"

#include <cerrno>
#include <string>
#include <cstdio>
#include <cstring>
#include <emscripten.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr SysFile ConsoleHandle = -2;
// Descriptors of the table opened for writing, and those written to: closing a written one
// stores the table.
std::set<int> WritableTables;
std::set<int> WrittenTables;
int LockedTable = -1; // the descriptor whose lock is held; -1 when none

// The store the page shares with the game (Module.tableStore): read, write, the lock between
// tabs, and taking over a table an earlier build kept in localStorage. Every call answers with
// a promise; a refusal rejects it.
EM_JS(void, InstallTableStore, (), {
    if (Module.tableStore) return;
    var Key = 'highScores.dat', OldKey = 'quorvin/highScores.dat';
    var opening = null, connection = null;
    // In a frame of another site the browser may keep the game's own storage (not the host's
    // partition) once the player has let it, through the Storage Access API: a grant given
    // before comes back without asking.
    function access() {
        if (window.top === window || !document.requestStorageAccess || !navigator.permissions)
            return Promise.resolve();
        return navigator.permissions.query({ name: 'storage-access' }).then(function(p) {
            if (p.state === 'granted') return store.askAccess();
        }).catch(function() {});
    }
    function open() {
        if (!opening) opening = access().then(function() {
            return new Promise(function(resolve, reject) {
                var factory = Module.storageAccess ? Module.storageAccess.indexedDB : indexedDB;
                var request = factory.open('quorvin', 1);
                request.onupgradeneeded = function() { request.result.createObjectStore('files'); };
                request.onsuccess = function() {
                    var db = request.result;
                    // The browser closed the connection (the site's data cleared, WebKit's
                    // server lost), or another tab deletes the store and waits for this one
                    // to let go: the next call opens it anew.
                    db.onclose = function() { forget(db); };
                    db.onversionchange = function() { db.close(); forget(db); };
                    connection = db;
                    resolve(db);
                };
                request.onerror = function() { reject(request.error); };
                request.onblocked = function() { reject(new Error('blocked')); };
            });
        });
        var now = opening;
        now.catch(function() { if (opening === now) opening = null; });
        return now;
    }
    function forget(db) {
        if (db !== connection) return;
        connection = null;
        opening = null;
    }
    // What a lost connection answers: transaction() refused, or the transaction cut off.
    function lost(e) {
        return e && /^(InvalidStateError|UnknownError|AbortError|TransactionInactiveError)$/.test(e.name);
    }
    // A write is kept on the disk before it counts (durability strict; browsers without the
    // option take it as their default). A connection lost is opened again, twice at most.
    function run(mode, body, tries) {
        tries = tries || 0;
        var held = null;
        return open().then(function(db) {
            held = db;
            return new Promise(function(resolve, reject) {
                var result = null, tx = db.transaction('files', mode, mode === 'readwrite' ? { durability: 'strict' } : {});
                body(tx.objectStore('files'), function(value) { result = value; });
                tx.oncomplete = function() { resolve(result); };
                tx.onerror = tx.onabort = function() { reject(tx.error || new DOMException('aborted', 'AbortError')); };
            });
        }).catch(function(e) {
            if (tries >= 2 || !lost(e)) throw e;
            if (held) {
                try { held.close(); } catch (ignored) {}
                forget(held);
            }
            return run(mode, body, tries + 1);
        });
    }
    // The game's records, 16 bytes each, as the table holds them.
    function records(bytes) {
        var list = [];
        for (var at = 0; bytes && at + 16 <= bytes.length && list.length < 10; at += 16) list.push(bytes.subarray(at, at + 16));
        return list;
    }
    function same(a, b) {
        for (var i = 0; i < 16; ++i) if (a[i] !== b[i]) return false;
        return true;
    }
    function points(record) {
        return new DataView(record.buffer, record.byteOffset, 16).getInt32(12, true);
    }
    // The records another tab stored since this one read the table (those not in seen) go into
    // ours as the game merges them: below those of equal points, the ten best kept.
    function merge(ours, now, seen) {
        var table = records(ours), known = records(seen);
        records(now).forEach(function(record) {
            for (var k = 0; k < known.length; ++k)
                if (same(known[k], record)) return void known.splice(k, 1);
            var below = table.findIndex(function(r) { return points(r) < points(record); });
            table.splice(below < 0 ? table.length : below, 0, record);
        });
        var bytes = new Uint8Array(Math.min(table.length, 10) * 16);
        table.slice(0, 10).forEach(function(r, i) { bytes.set(r, i * 16); });
        return bytes;
    }
    // A save cut off while the page was in the background (a phone's browser stops its
    // storage there): its table, and the one it was merged with, wait for the page's return.
    var waiting = null;
    function writeWaiting() {
        var save = waiting;
        if (!save || document.hidden) return;
        waiting = null;
        store.locked(function() {
            return store.read().then(function(now) {
                return store.write(now ? merge(save.bytes, now, save.seen) : save.bytes);
            });
        }).catch(function() {
            // Kept for the next return, unless a later save took its place.
            if (!waiting) waiting = save;
        });
    }
    document.addEventListener('visibilitychange', writeWaiting);
    var store = {
        read: function() {
            return run('readonly', function(files, set) {
                var got = files.get(Key);
                got.onsuccess = function() { set(got.result === undefined ? null : new Uint8Array(got.result)); };
            });
        },
        write: function(bytes) {
            return run('readwrite', function(files) { files.put(new Uint8Array(bytes), Key); });
        },
        // The table the game read under the lock: what a save it makes was merged with.
        seen: null,
        // The game's save. In the background a failed one is made again when the page comes
        // back; the game goes on meanwhile with the table in its folder.
        save: function(bytes) {
            var seen = store.seen;
            return store.write(bytes).then(function() {
                waiting = null;
            }, function(e) {
                if (!document.hidden || (e && e.name === 'QuotaExceededError')) throw e;
                waiting = { bytes: new Uint8Array(bytes), seen: seen };
            });
        },
        // The Storage Access API's way to the game's own storage, on a player's click or after.
        askAccess: function() {
            return document.requestStorageAccess({ indexedDB: true, locks: true }).then(function(handle) {
                Module.storageAccess = handle;
                opening = connection = null;
            });
        },
        // Resolves to the function that lets the lock go, or null when it did not come in time
        // (another tab holds it for a save's few milliseconds; the wait is longer than the
        // desktop's second, as a tab's save may have to wait for a busy browser). Without
        // navigator.locks (a page served over plain http elsewhere than this machine) there is
        // nothing to wait for.
        lock: function() {
            var ms = 5000;
            var locks = Module.storageAccess ? Module.storageAccess.locks : navigator.locks;
            if (!locks) return Promise.resolve(function() {});
            return new Promise(function(resolve) {
                var stop = new AbortController();
                var timer = setTimeout(function() { stop.abort(); }, ms);
                // Refused in some frames: then there is no lock to be had.
                try {
                    locks.request('quorvin/' + Key, { signal: stop.signal }, function() {
                        clearTimeout(timer);
                        return new Promise(function(release) { resolve(release); });
                    }).catch(function() { resolve(null); });
                } catch (e) {
                    resolve(null);
                }
            });
        },
        // Runs body under the lock (or without it when it did not come) and lets go after.
        locked: function(body) {
            return store.lock().then(function(release) {
                return Promise.resolve().then(body).finally(function() { if (release) release(); });
            });
        },
        // The table an earlier build kept in localStorage becomes the stored one, unless the
        // store has one already; either way the old copy goes.
        // The first look into localStorage waits for the browser to load it: a task of its own.
        takeOver: function() {
            return new Promise(function(resolve) { setTimeout(resolve, 0); }).then(function() {
                var old = null;
                try { old = localStorage.getItem(OldKey); } catch (e) { return; }
                if (old === null) return;
                return store.locked(function() {
                    return store.read().then(function(current) {
                        if (current !== null) return;
                        var text = atob(old), bytes = new Uint8Array(text.length);
                        for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
                        return store.write(bytes);
                    }).then(function() { localStorage.removeItem(OldKey); });
                });
            });
        }
    };
    Module.tableStore = store;
});

// Reads the stored table into the folder: 0 when read (or none is stored), 1 when the browser
// keeps nothing, 2 when its storage for the page is full. The first read takes over an earlier
// build's table. A table loaded where nothing is kept came with the page (tableCarried) and is
// the one the run plays.
EM_ASYNC_JS(int, PullTable, (const char* path, bool first), {
    var store = Module.tableStore;
    if (Module.tableCarried) return Module.tableCarried.full ? 2 : 1;
    try {
        if (first) await store.takeOver();
        var bytes = await store.read();
    } catch (e) {
        // In the background the browser may cut the storage off: the game goes on with the
        // table in its folder, and its save waits for the page's return.
        return document.hidden ? 0 : 1;
    }
    store.seen = bytes;
    if (bytes !== null) {
        try {
            FS.writeFile(UTF8ToString(path), bytes);
        } catch (e) {
            // A file the game may not write keeps what it holds: the game's own open of it then
            // fails as on the desktop.
        }
    }
    return 0;
});

// Stores the table as the folder has it: 0 when kept (or to be kept when the page is back in
// front), 1 when the browser refused, 2 when its storage for the page is full.
EM_ASYNC_JS(int, PushTable, (const char* path), {
    try {
        await Module.tableStore.save(FS.readFile(UTF8ToString(path)));
        if (Module.onTableKept) Module.onTableKept();
        return 0;
    } catch (e) {
        return e && e.name === 'QuotaExceededError' ? 2 : 1;
    }
});

// Takes the lock between tabs: 1 when held, 0 when it did not come in time.
EM_ASYNC_JS(int, TakeTableLock, (), {
    var release = await Module.tableStore.lock();
    if (!release) return 0;
    Module.releaseTable = release;
    return 1;
});

EM_JS(void, ReleaseTableLock, (), {
    if (Module.releaseTable) Module.releaseTable();
    Module.releaseTable = null;
});

bool StorageRefused = false;

void Refused(bool full = false) {
    if (StorageRefused) return;
    StorageRefused = true;
    EM_ASM({
        Module.storageRefused = true;
        Module.storageFull = $0;
        if (Module.onStorageRefused) Module.onStorageRefused();
    }, full);
    if (full)
        ShowStatus("The browser's storage for this page is full: the high scores last until it closes.");
    else if (EM_ASM_INT({ return window.top !== window; }))
        ShowStatus("The scores are not kept inside this site: Download table saves them.");
    else
        ShowStatus("This browser keeps nothing for this page: the high scores last until it closes.");
}

bool IsTable(const char* name) {
    const char* slash = std::strrchr(name, '/');
    const char* base = slash != nullptr ? slash + 1 : name;
    return std::strcmp(base, TableFileName) == 0;
}

bool Pulled = false;

void Pull(const char* name) {
    InstallTableStore();
    if (int refused = PullTable(name, !Pulled)) Refused(refused == 2);
    Pulled = true;
}

void Push(const char* name) {
    struct stat info{};
    if (StorageRefused || stat(name, &info) != 0) return;
    if (int refused = PushTable(name)) Refused(refused == 2);
}

} // namespace

// The player let the game keep its storage inside a host's frame: the next save merges the
// stored table with this run's and keeps it.
extern "C" EMSCRIPTEN_KEEPALIVE void WebStorageGranted() {
    StorageRefused = false;
    EM_ASM({ Module.storageRefused = false; });
    ShowStatus("The scores are kept from the next result on.");
}

// The font's mask is the font's negative past the 18-byte header (tools/make-art draws them
// so, and tools/build-web checks it): made here rather than carried in quorvin.wasm too.
void MakeFontMask() {
    std::FILE* font = std::fopen("/daFont.tga", "rb");
    if (font == nullptr) return;
    std::string bytes;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, font)) > 0;) bytes.append(chunk, got);
    std::fclose(font);
    for (std::size_t i = 18; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(255 - static_cast<unsigned char>(bytes[i]));
    if (std::FILE* mask = std::fopen("/daFontMask.tga", "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), mask);
        std::fclose(mask);
    }
}

SysFile SysStandardOutput() { return ConsoleHandle; }

bool SysFileExists(const char* name) {
    if (IsTable(name)) Pull(name);
    struct stat info{};
    return stat(name, &info) == 0 && S_ISREG(info.st_mode);
}

int SysOpenFile(const char* name, SysOpenMode mode, SysFile& file) {
    int fd = open(name, OpenFlags(mode), 0666);
    if (fd < 0) return IoCode(errno);
    if (int code = RefuseIrregular(fd)) return code;
    if (IsTable(name) && mode != SysOpenMode::ReadOnly) WritableTables.insert(fd);
    file = fd;
    return 0;
}

int SysWriteFile(SysFile file, const void* buffer, std::size_t size) {
    if (file == ConsoleHandle) {
        ConsoleWrite(buffer, size);
        return 0;
    }
    if (WritableTables.count(static_cast<int>(file)) > 0) WrittenTables.insert(static_cast<int>(file));
    return WriteAll(static_cast<int>(file), buffer, size);
}

int SysSyncFile(SysFile) { return 0; }

int SysCloseFile(SysFile file) {
    int fd = static_cast<int>(file);
    // Only a table written through this descriptor is stored: the load's own open and close
    // must not store the copy it read over one another tab saved since.
    WritableTables.erase(fd);
    bool table = WrittenTables.erase(fd) > 0;
    if (fd == LockedTable) SysUnlockFile(file);
    if (close(fd) != 0) return IoCode(errno);
    if (table) Push(TableFileName);
    return 0;
}

// The lock between tabs, on the table only. Once it is held the table is read again: another
// tab may have saved between the game's read and the lock.
bool SysLockFile(SysFile file) {
    int fd = static_cast<int>(file);
    if (WritableTables.count(fd) == 0 || StorageRefused) return true;
    if (LockedTable >= 0 || !TakeTableLock()) return false;
    LockedTable = fd;
    Pull(TableFileName);
    return true;
}

void SysUnlockFile(SysFile file) {
    if (static_cast<int>(file) != LockedTable) return;
    LockedTable = -1;
    ReleaseTableLock();
}

void SysFinalPath(const char* name, char* path, std::size_t size) {
    std::snprintf(path, size, "%s", name);
}

int SysCreateTempFile(const char*, const char* tempName, SysFile& file, bool& named) {
    named = true;
    return SysOpenFile(tempName, SysOpenMode::CreateNew, file);
}

int SysNameTempFile(SysFile, const char*) { return 0; }

int SysReplaceFile(const char* from, const char* to) {
    if (rename(from, to) != 0) return IoCode(errno);
    if (IsTable(to)) Push(to);
    return 0;
}
