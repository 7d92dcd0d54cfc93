/*
 * Keeps settings in an in-memory map and mirrors them to one SQLite table. Setters and deletes
 * change the map and note what changed, getters read the map alone, and SaveLocked writes the
 * noted keys in one transaction, then checkpoints the write-ahead log. Open closes the old store
 * first, loads the whole table through TryOpen, and on damage moves the file aside and tries once
 * more. The state is a single State behind S(): public functions lock its mutex before touching
 * it, and the helpers that take a State& rely on that lock being held.
 */
#include "engine/prefs/prefs.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <variant>

#include "engine/core/log.h"

namespace engine::Prefs {
namespace {

namespace fs = std::filesystem;

using Stored = std::variant<int, float, std::string>;

// Kind numbers as written in the file; never renumber them.
constexpr int kIntKind = 0;
constexpr int kFloatKind = 1;
constexpr int kStringKind = 2;

struct State {
    // Recursive because NoteFailure calls the listener with the lock held, and the listener may
    // call back into the store on the same thread.
    std::recursive_mutex mutex;
    // std::less<> lets find() take a string_view without building a std::string for the lookup.
    std::map<std::string, Stored, std::less<>> values;
    // Keys changed or deleted since the last save; `cleared` means the table is emptied first.
    std::set<std::string, std::less<>> dirty;
    bool cleared = false;
    sqlite3* db = nullptr;
    // Set and cleared together with db, so it is empty while no file is open.
    std::string path;
    // An Open failed: nothing set can be kept, and Save says so.
    bool openFailed = false;
    bool failing = false;        // the open or the last save failed
    bool checkpointDue = false;  // committed, but still only in the write-ahead log
    std::function<void(const std::string&)> onFailure;
};

State& S() {
    static State s;
    return s;
}

// Runs a statement without parameters (pragmas, schema, transaction control).
bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // SQLite may fail without giving a message, so the text for the result code stands in. A
        // message it does give must be freed with sqlite3_free.
        error = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool IsDamage(int rc) {
    // The low byte of an extended code is its primary code: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff is 11, SQLITE_CORRUPT.
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Owns one prepared statement and finalizes it at the end of its scope. It must not be copied, or
// the same statement would be finalized twice. Check ok() before use, since a failed prepare
// leaves get() null.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return rc_ == SQLITE_OK && stmt_; }
    int rc() const { return rc_; }
    sqlite3_stmt* get() { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

enum class OpenResult { Ok, Damaged, Failed };

// Opens the file, checks it and reads every row into `out`. Failures close with
// sqlite3_close_v2: a statement may still be open there, and plain close would then leave
// the connection (and its file handle) open for good.
OpenResult TryOpen(const std::string& path, sqlite3*& db,
                   std::map<std::string, Stored, std::less<>>& out, std::string& error) {
    db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        // SQLite usually hands back a connection even when opening fails, and it has to be closed
        // too. The message above is read first because it lives in that connection.
        sqlite3_close_v2(db);
        db = nullptr;
        return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db, 1);
    // Another copy of the game may hold the lock for a moment.
    sqlite3_busy_timeout(db, 2000);
    // Takes the message before closing, as it belongs to the connection. Exec has filled `error`
    // already, while a failed Statement or step has not. Both the passed code and the extended one
    // are tested, so damage seen in either leads to a fresh start.
    auto fail = [&](int code) {
        int ext = sqlite3_extended_errcode(db);
        if (error.empty()) error = sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        db = nullptr;
        return IsDamage(code) || IsDamage(ext) ? OpenResult::Damaged : OpenResult::Failed;
    };
    // WAL with a sync at every commit: a crash or power cut keeps the last committed save.
    if (!Exec(db, "PRAGMA journal_mode=WAL", error) || !Exec(db, "PRAGMA synchronous=FULL", error))
        return fail(sqlite3_errcode(db));
    {
        // The braces finalize the check before the schema statement runs. A sound file gives a
        // single row "ok"; otherwise the first row describes a problem.
        Statement check(db, "PRAGMA quick_check");
        if (!check.ok()) return fail(check.rc());
        int step = sqlite3_step(check.get());
        if (step != SQLITE_ROW) return fail(step);
        const unsigned char* verdict = sqlite3_column_text(check.get(), 0);
        if (!verdict || std::string(reinterpret_cast<const char*>(verdict)) != "ok") {
            error = verdict ? reinterpret_cast<const char*>(verdict) : "integrity check failed";
            // The step itself succeeded here, so there is no error code for fail() to sort; the
            // verdict alone makes this Damaged.
            sqlite3_close_v2(db);
            db = nullptr;
            return OpenResult::Damaged;
        }
    }
    // `value` has no declared type, so SQLite stores the integer, real or text as it was bound,
    // and `kind` says how to read it back.
    if (!Exec(db,
              "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
              "kind INTEGER NOT NULL, value)",
              error))
        return fail(sqlite3_errcode(db));
    Statement read(db, "SELECT key, kind, value FROM prefs");
    if (!read.ok()) return fail(read.rc());
    // Rows gather in a local map, so `out` stays untouched if reading breaks off halfway.
    std::map<std::string, Stored, std::less<>> loaded;
    int step;
    while ((step = sqlite3_step(read.get())) == SQLITE_ROW) {
        sqlite3_stmt* r = read.get();
        const unsigned char* key = sqlite3_column_text(r, 0);
        if (!key) continue;
        // The length comes from SQLite, not from a terminator, so a key with a zero byte inside
        // survives. The text is fetched before its byte count, the order SQLite asks for.
        std::string k(reinterpret_cast<const char*>(key), sqlite3_column_bytes(r, 0));
        switch (sqlite3_column_int(r, 1)) {
            case kIntKind:
                loaded[k] = sqlite3_column_int(r, 2);
                break;
            case kFloatKind:
                loaded[k] = static_cast<float>(sqlite3_column_double(r, 2));
                break;
            case kStringKind: {
                const unsigned char* text = sqlite3_column_text(r, 2);
                loaded[k] = std::string(text ? reinterpret_cast<const char*>(text) : "",
                                        sqlite3_column_bytes(r, 2));
                break;
            }
            default:
                break;  // a kind from a newer game: leave it alone
        }
    }
    // The loop ends on anything but a row. Only SQLITE_DONE means the whole table was read;
    // accepting another code would pass off a partial load as complete.
    if (step != SQLITE_DONE) return fail(step);
    out = std::move(loaded);
    return OpenResult::Ok;
}

// UTC time as 15 characters, eight for the day, a dash and six for the time, which fits the buffer
// with its terminator.
std::string Timestamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &tm);
    return buffer;
}

// Renames the file and its journal files to "<path>.damaged-<time>" so nothing is lost for
// good and the next open starts fresh.
bool MoveAside(const std::string& path) {
    std::string target = path + ".damaged-" + Timestamp();
    std::error_code ec;
    // The name is only exact to the second, so a second damaged file within it gets "-2", then
    // "-3", rather than replacing the first.
    for (int n = 2; fs::exists(target, ec); ++n)
        target = path + ".damaged-" + Timestamp() + "-" + std::to_string(n);
    // The main file goes first: if it cannot move, nothing has moved and Open reports failure.
    fs::rename(path, target, ec);
    if (ec) {
        Log::Error("Prefs::Open cannot move the damaged settings aside: " + ec.message());
        return false;
    }
    // The journals follow under the new name. They belong to the damaged database, and one left
    // behind would sit next to the fresh file as if it were its own.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::error_code ignored;
        if (fs::exists(path + suffix, ignored)) fs::rename(path + suffix, target + suffix, ignored);
    }
    Log::Warning("Prefs::Open the settings file was damaged; moved it to " + target +
                 " and starting fresh");
    return true;
}

// Logs the first failure in a row and tells the listener; repeats stay quiet.
void NoteFailure(State& s, const std::string& reason) {
    if (s.failing) return;
    // Set before the listener runs, so a Save made from inside it that fails again does not notify
    // a second time.
    s.failing = true;
    Log::Error(reason);
    if (s.onFailure) s.onFailure(reason);
}

// Moves committed pages from the write-ahead log into the main file and empties the log.
bool Checkpoint(State& s, std::string& error) {
    // TRUNCATE waits for other connections within the busy timeout and cuts the log to zero bytes.
    // If it fails, checkpointDue makes the next Save try again even with nothing new to write.
    int rc = sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(s.db);
        s.checkpointDue = true;
        return false;
    }
    s.checkpointDue = false;
    return true;
}

void MarkDirty(State& s, std::string_view key) {
    // A set, so a key written a hundred times between saves still costs one row.
    s.dirty.emplace(key);
}

template <class T>
T Read(std::string_view key, T fallback) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end()) return fallback;
    // No conversion between types: a key holding the int 3 read as float gives the fallback.
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return fallback;
}

// Fills the parameters of the insert in SaveLocked: 1 key, 2 kind, 3 value. The kind must match
// the alternative bound, because TryOpen picks the column reader by it. SQLITE_TRANSIENT makes
// SQLite copy the text.
bool Bind(sqlite3_stmt* stmt, const std::string& key, const Stored& value) {
    if (sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        return false;
    int rc;
    if (const int* i = std::get_if<int>(&value)) {
        rc = sqlite3_bind_int(stmt, 2, kIntKind);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        rc = sqlite3_bind_int(stmt, 2, kFloatKind);
        if (rc == SQLITE_OK) rc = sqlite3_bind_double(stmt, 3, *f);
    } else {
        const std::string& text = std::get<std::string>(value);
        rc = sqlite3_bind_int(stmt, 2, kStringKind);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_text(stmt, 3, text.data(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
    }
    return rc == SQLITE_OK;
}

bool SaveLocked(State& s) {
    if (!s.db) {
        if (!s.openFailed) return true;  // in memory by choice (tests, tools)
        NoteFailure(s, "Prefs::Save nothing is saved: the settings store could not be opened");
        return false;
    }
    // Three things can be pending: emptying the table, changed keys, and a checkpoint that failed
    // earlier. Without any of them the disk is not touched.
    if (!s.cleared && s.dirty.empty() && !s.checkpointDue) return true;
    std::string error;
    if (!s.cleared && s.dirty.empty()) {
        if (!Checkpoint(s, error)) {
            NoteFailure(s, "Prefs::Save cannot move the last save into the file: " + error);
            return false;
        }
        s.failing = false;
        return true;
    }
    // IMMEDIATE takes the write lock now, so another process holding it shows up here, after the
    // busy timeout, and not halfway through the rows.
    if (!Exec(s.db, "BEGIN IMMEDIATE", error)) {
        NoteFailure(s, "Prefs::Save cannot start: " + error);
        return false;
    }
    bool ok = true;
    // Must come before the rows below. After DeleteAll and then SetInt("a", 1), the table is
    // emptied and "a" inserted; the other way round "a" would be lost.
    if (s.cleared) ok = Exec(s.db, "DELETE FROM prefs", error);
    if (ok) {
        Statement put(s.db, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)");
        Statement remove(s.db, "DELETE FROM prefs WHERE key = ?1");
        ok = put.ok() && remove.ok();
        for (auto it = s.dirty.begin(); ok && it != s.dirty.end(); ++it) {
            auto found = s.values.find(*it);
            sqlite3_stmt* stmt;
            // The dirty set holds only names; the map decides what happens. A key still there is
            // written with its latest value, and one that is gone is deleted. Set and then deleted
            // between two saves, it ends as a DELETE that may match no row.
            if (found != s.values.end()) {
                stmt = put.get();
                ok = Bind(stmt, *it, found->second);
            } else {
                stmt = remove.get();
                ok = sqlite3_bind_text(stmt, 1, it->data(), static_cast<int>(it->size()),
                                       SQLITE_TRANSIENT) == SQLITE_OK;
            }
            if (ok) ok = sqlite3_step(stmt) == SQLITE_DONE;
            // A stepped statement refuses new bindings until it is reset, so the next key depends
            // on this.
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
        if (!ok) error = sqlite3_errmsg(s.db);
    }
    if (ok) ok = Exec(s.db, "COMMIT", error);
    if (!ok) {
        // SQLite may have rolled back by itself, which makes this ROLLBACK fail. Its message goes
        // to a separate string so the first error is the one reported.
        std::string ignored;
        Exec(s.db, "ROLLBACK", ignored);
        NoteFailure(s, "Prefs::Save failed, the changes stay in memory: " + error);
        return false;
    }
    // Only after COMMIT: on the failure path above, the dirty keys and `cleared` stay set, so the
    // next Save repeats the whole batch.
    s.dirty.clear();
    s.cleared = false;
    // Committed to the log; a damaged or lost log must not take it along.
    if (!Checkpoint(s, error)) {
        NoteFailure(s, "Prefs::Save cannot move the save into the file: " + error);
        return false;
    }
    // Ends the run of failures, so the next one is logged and reported again.
    s.failing = false;
    return true;
}

// Gives 0 for a missing or unreadable file instead of throwing, which Open takes as no leftover
// log.
std::uintmax_t FileSize(const std::string& path) {
    std::error_code ec;
    std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// After opening: says so when the write-ahead log left by a crash held bytes that are not
// whole, valid frames (SQLite drops those silently), then folds the log into the file.
void FoldInLeftoverLog(State& s, std::uintmax_t logBytes) {
    int frames = 0;
    // Run for its frame count. PASSIVE does not wait for other connections; the truncating
    // checkpoint follows below.
    if (sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, nullptr) !=
        SQLITE_OK)
        frames = 0;
    int pageSize = 4096;
    {
        Statement page(s.db, "PRAGMA page_size");
        if (page.ok() && sqlite3_step(page.get()) == SQLITE_ROW)
            pageSize = sqlite3_column_int(page.get(), 0);
    }
    // A log is a 32-byte header and frames of a 24-byte header and one page.
    std::uintmax_t used =
        frames > 0 ? 32 + static_cast<std::uintmax_t>(frames) * (24 + pageSize) : 0;
    // With 3 frames of 4096-byte pages, 32 + 3 * (24 + 4096) = 12392 bytes are in use, so a
    // 15000-byte log has 2608 bytes reported as discarded.
    if (logBytes > used)
        Log::Warning(Str("Prefs::Open discarded ", logBytes - used, " of ", logBytes,
                         " bytes of a damaged write-ahead log left by a crash; what was saved "
                         "before it is kept"));
    // A failure here does not fail Open: the rows are loaded already, and Checkpoint has set
    // checkpointDue for the next Save.
    std::string error;
    if (!Checkpoint(s, error))
        Log::Warning("Prefs::Open cannot fold in the write-ahead log: " + error);
}

// Resets the failure flags before the last save, so trouble in that save is reported anew. The
// file is closed whether or not the save worked, and the values stay in the map.
void CloseLocked(State& s) {
    s.openFailed = false;
    s.failing = false;
    if (!s.db) return;
    SaveLocked(s);
    // Plain close is enough here, as each Statement ends within the function that made it.
    sqlite3_close(s.db);
    s.db = nullptr;
    s.path.clear();
}

}  // namespace

bool Open(const std::string& path) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // Comes before the load: when the same path is opened again, pending changes are then in the
    // file and get read back.
    CloseLocked(s);
    std::map<std::string, Stored, std::less<>> loaded;
    std::string error;
    sqlite3* db = nullptr;
    // Measured before opening, because opening the database may change the log.
    std::uintmax_t logBytes = FileSize(path + "-wal");
    OpenResult result = TryOpen(path, db, loaded, error);
    if (result == OpenResult::Damaged) {
        Log::Warning("Prefs::Open " + path + ": " + error);
        if (MoveAside(path)) {
            logBytes = 0;  // moved aside with the file
            error.clear();
            result = TryOpen(path, db, loaded, error);
        }
    }
    if (result != OpenResult::Ok) {
        s.openFailed = true;
        // The save inside CloseLocked may have set this, which would keep NoteFailure quiet about
        // the failed open. Values already in memory are kept in this case.
        s.failing = false;
        NoteFailure(s, "Prefs::Open cannot use " + path + " (" + error +
                           "); settings are kept in memory only");
        return false;
    }
    // The store now mirrors the file; anything set in memory before Open is dropped.
    s.values = std::move(loaded);
    s.dirty.clear();
    s.cleared = false;
    s.db = db;
    s.path = path;
    s.openFailed = false;
    s.failing = false;
    s.checkpointDue = false;
    if (logBytes > 0) FoldInLeftoverLog(s, logBytes);
    return true;
}

void Close() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    CloseLocked(s);
}

bool isOpen() {
    std::lock_guard lock(S().mutex);
    return S().db != nullptr;
}

std::string path() {
    std::lock_guard lock(S().mutex);
    return S().path;
}

void SetInt(std::string_view key, int value) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // Replaces a value of another type as well, so a key's kind can change from one write to the
    // next.
    s.values.insert_or_assign(std::string(key), Stored(value));
    MarkDirty(s, key);
}

void SetFloat(std::string_view key, float value) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.values.insert_or_assign(std::string(key), Stored(value));
    MarkDirty(s, key);
}

void SetString(std::string_view key, std::string_view value) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.values.insert_or_assign(std::string(key), Stored(std::string(value)));
    MarkDirty(s, key);
}

int GetInt(std::string_view key, int defaultValue) {
    return Read<int>(key, defaultValue);
}
float GetFloat(std::string_view key, float defaultValue) {
    return Read<float>(key, defaultValue);
}
std::string GetString(std::string_view key, std::string_view defaultValue) {
    return Read<std::string>(key, std::string(defaultValue));
}

bool HasKey(std::string_view key) {
    std::lock_guard lock(S().mutex);
    return S().values.find(key) != S().values.end();
}

Kind KindOf(std::string_view key) {
    std::lock_guard lock(S().mutex);
    auto it = S().values.find(key);
    if (it == S().values.end()) return Kind::None;
    // Follows the order of alternatives in Stored: int 0, float 1, string 2. Reordering them
    // changes these answers.
    switch (it->second.index()) {
        case 0:
            return Kind::Int;
        case 1:
            return Kind::Float;
        default:
            return Kind::String;
    }
}

std::vector<std::string> Keys() {
    std::lock_guard lock(S().mutex);
    std::vector<std::string> out;
    for (auto& [key, value] : S().values)
        out.push_back(key);
    return out;
}

void DeleteKey(std::string_view key) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    // An unknown key marks nothing, so the next Save has no work from it.
    if (it == s.values.end()) return;
    s.values.erase(it);
    MarkDirty(s, key);
}

void DeleteAll() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.values.clear();
    // The emptied table covers every earlier change, so the list starts over; keys set from now on
    // are added after the DELETE.
    s.dirty.clear();
    s.cleared = true;
}

bool lastSaveFailed() {
    std::lock_guard lock(S().mutex);
    return S().failing;
}

void SetFailureListener(std::function<void(const std::string& reason)> listener) {
    std::lock_guard lock(S().mutex);
    // Replaces the previous listener; an empty function turns the notice off.
    S().onFailure = std::move(listener);
}

bool Save() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return SaveLocked(s);
}

}  // namespace engine::Prefs
