/*
 * Keeps a registry of keys and typed values in an SQLite file, with one connection for each open
 * key. RegistryHive::connect makes any missing folders, locks the store's folder, then opens and
 * checks the file. A damaged or empty file is moved aside once and a fresh store is tried. OpenKey
 * hands the connection to a RegistryKey, which owns and closes it. Each write runs in its own
 * immediate transaction unless BeginWrites has opened one, which EndWrites, Close or destruction
 * then commits.
 */
#include "RegistryHive.h"

#include "os/UniqueFd.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qv {
namespace {

// Sets both how long SQLite waits on another connection's lock and how long FolderLock polls for
// the folder, in milliseconds.
constexpr int kBusyTimeoutMs = 10000;

// Run on every healthy open, so a fresh store gains its tables; values are keyed by key path and
// name, with the name stored as a blob.
const char* const kSchema = "CREATE TABLE IF NOT EXISTS keys(path TEXT PRIMARY KEY NOT NULL);"
                            "CREATE TABLE IF NOT EXISTS registry_values("
                            "  key TEXT NOT NULL, name BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
                            "  PRIMARY KEY(key, name));";

// Makes each missing folder of path's parent, private to the user.
void makeParents(const std::string& path)
{
    // Starting at 1 skips the root's slash. For "/home/u/.config/Quorvane/registry.db" it makes
    // "/home", "/home/u", "/home/u/.config" and "/home/u/.config/Quorvane" in turn, never the file
    // itself, and stops at the first failure other than an existing folder.
    for (std::size_t pos = 1; (pos = path.find('/', pos)) != std::string::npos; ++pos) {
        const std::string dir = path.substr(0, pos);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

// Holds the store's folder locked while a connection opens, checks and if need be creates the
// store: another copy starting at the same moment then never sees a store half made (an empty
// file) and takes it for a damaged one.
class FolderLock {
public:
    explicit FolderLock(const std::string& path)
    {
        const auto slash = path.rfind('/');
        // Takes the part before the last slash: "registry.db" locks ".", "/registry.db" locks "/",
        // and "/a/b.db" locks "/a".
        const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        fd_.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd_)
            return;
        // Polls a non-blocking lock every 10 ms, about 1000 tries within kBusyTimeoutMs. On
        // another error or on timeout the descriptor is closed and the object holds no lock, while
        // connect goes on all the same.
        for (int waited = 0; ::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0; waited += 10) {
            if (errno != EWOULDBLOCK || waited >= kBusyTimeoutMs) {
                fd_.reset();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Closing the folder releases the lock.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    os::UniqueFd fd_;
};

bool exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

enum class Health { Healthy, Damaged, Busy };

// Healthy: passes a quick check and takes our tables. Busy: another copy holds it longer than we
// wait, which says nothing about its health.
Health checkHealth(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    // rc keeps the code of whichever of prepare or step ran last, so a store that is busy at
    // either step is told apart from a damaged one; a healthy store's first row reads "ok".
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    bool ok = false;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        ok = rc == SQLITE_ROW && std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return Health::Busy;
    if (!ok)
        return Health::Damaged;
    // Tables are created only for a store that passed the check; failing to create them, other
    // than through a lock, counts as damage.
    rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return Health::Busy;
    return rc == SQLITE_OK ? Health::Healthy : Health::Damaged;
}

// Owns one prepared statement for a scope; st is null when preparing fails, and each caller checks
// it before binding or stepping.
struct Statement {
    sqlite3_stmt* st = nullptr;
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            st = nullptr;
    }
    ~Statement() { sqlite3_finalize(st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view only needs to live until the bind
    // returns.
    void bindText(int i, std::string_view s) const { sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT); }
    void bindBlob(int i, std::string_view s) const
    {
        // An empty view may carry a null data pointer, which SQLite binds as NULL; "" keeps it a
        // zero-length blob that the NOT NULL columns accept.
        sqlite3_bind_blob(st, i, s.empty() ? "" : s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
};

} // namespace

std::string RegistryHive::DefaultPath()
{
    // A non-empty override wins outright. XDG_CONFIG_HOME counts only when absolute, else
    // HOME/.config, else /tmp: with only HOME=/home/u set this gives
    // "/home/u/.config/Quorvane/registry.db".
    if (const char* env = std::getenv("QUORVANE_REGISTRY"); env != nullptr && *env != '\0')
        return env;
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        base = std::string(home) + "/.config";
    else
        base = "/tmp";
    return base + "/Quorvane/registry.db";
}

RegistryHive::RegistryHive(std::string path) : path_(std::move(path))
{
    // Absolute, so the user is told where an unreadable store was kept whatever the current folder.
    std::error_code error;
    // If making the path absolute fails, the relative path is kept as given.
    if (!path_.empty() && path_.front() != '/')
        if (const auto absolute = std::filesystem::absolute(path_, error); !error)
            path_ = absolute.string();
}

sqlite3* RegistryHive::connect()
{
    // Parents come first so that the folder exists to be opened and locked.
    makeParents(path_);
    const FolderLock lock(path_);
    // At most two tries: the first may set a damaged file aside, the second opens or creates a
    // fresh store, and a failure on the second gives up without moving anything.
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat st { };
        // A zero-length file is what a copy killed while creating the store leaves: set it aside too.
        Health health = Health::Damaged;
        sqlite3* db = nullptr;
        const bool empty = ::stat(path_.c_str(), &st) == 0 && st.st_size == 0;
        if (!empty &&
            sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
            // Lets each statement on this connection wait up to 10 s for another copy's lock
            // before it returns busy.
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            health = checkHealth(db);
        }
        if (health == Health::Healthy)
            return db;
        // Closing a null connection does nothing, so this also covers the cases where the file was
        // never opened.
        sqlite3_close(db);
        // Busy means another copy holds the store, not that it is damaged, so nothing is moved.
        if (health == Health::Busy || attempt == 1)
            return nullptr;
        // Not a healthy database: keep it aside for the user, never overwrite it.
        const std::string aside = path_ + ".corrupt-" + std::to_string(std::time(nullptr)) + "-" + std::to_string(::getpid());
        if (::rename(path_.c_str(), aside.c_str()) != 0) {
            // It stays where it is, unread: the defaults are used, and the user told so once.
            if (!toldUnmovable_ && onSetAside)
                onSetAside({});
            // Limits the empty report to the first unmovable store in this hive's life; later
            // failing connects stay silent.
            toldUnmovable_ = true;
            return nullptr;
        }
        ::rename((path_ + "-journal").c_str(), (aside + "-journal").c_str());
        if (onSetAside)
            onSetAside(aside);
    }
    return nullptr;
}

std::optional<RegistryKey> RegistryHive::OpenKey(std::string_view keyPath, bool create)
{
    // On success the returned RegistryKey owns this connection and closes it; on any failure it is
    // closed below.
    sqlite3* db = connect();
    if (db == nullptr)
        return std::nullopt;
    if (create) {
        // INSERT OR IGNORE lets creating an existing key succeed just as opening it would; this
        // runs in autocommit.
        Statement ins(db, "INSERT OR IGNORE INTO keys(path) VALUES(?1)");
        if (ins.st != nullptr) {
            ins.bindText(1, keyPath);
            if (sqlite3_step(ins.st) == SQLITE_DONE)
                return RegistryKey(db, std::string(keyPath));
        }
    } else {
        Statement q(db, "SELECT 1 FROM keys WHERE path = ?1");
        if (q.st != nullptr) {
            q.bindText(1, keyPath);
            if (sqlite3_step(q.st) == SQLITE_ROW)
                return RegistryKey(db, std::string(keyPath));
        }
    }
    sqlite3_close(db);
    return std::nullopt;
}

RegistryKey::RegistryKey(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) { }

// The source is left with no connection and no batch, so its destructor neither commits nor closes
// what this key now owns.
RegistryKey::RegistryKey(RegistryKey&& other) noexcept
    : db_(other.db_), path_(std::move(other.path_)), inBatch_(other.inBatch_), batchFirst_(std::move(other.batchFirst_))
{
    other.db_ = nullptr;
    other.inBatch_ = false;
}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept
{
    if (this != &other) {
        // Commits any batch of this key and closes its own connection before taking over the
        // other's.
        Close();
        db_ = other.db_;
        path_ = std::move(other.path_);
        inBatch_ = other.inBatch_;
        batchFirst_ = std::move(other.batchFirst_);
        other.db_ = nullptr;
        other.inBatch_ = false;
    }
    return *this;
}

RegistryKey::~RegistryKey()
{
    Close();
}

void RegistryKey::Close()
{
    if (db_ == nullptr)
        return;
    // A batch left open is stored: nobody is left to hear that it failed.
    if (inBatch_)
        (void)EndWrites();
    // With db_ null, every read, write and batch call returns early.
    sqlite3_close(db_);
    db_ = nullptr;
}

std::optional<RegistryKey::Stored> RegistryKey::read(std::string_view name)
{
    if (db_ == nullptr)
        return std::nullopt;
    // key is bound as text and name as a blob, exactly as write stores them; SQLite never finds a
    // text value equal to a blob, so both sides must bind alike.
    Statement q(db_, "SELECT type, data FROM registry_values WHERE key = ?1 AND name = ?2");
    if (q.st == nullptr)
        return std::nullopt;
    q.bindText(1, path_);
    q.bindBlob(2, name);
    if (sqlite3_step(q.st) != SQLITE_ROW)
        return std::nullopt;
    Stored s;
    s.type = static_cast<std::uint32_t>(sqlite3_column_int64(q.st, 0));
    const void* blob = sqlite3_column_blob(q.st, 1);
    const int size = sqlite3_column_bytes(q.st, 1);
    // SQLite gives a null pointer for a zero-length blob, so an empty value leaves data empty.
    if (blob != nullptr && size > 0)
        s.data.assign(static_cast<const char*>(blob), static_cast<std::size_t>(size));
    return s;
}

Outcome<std::string> RegistryKey::ReadString(std::string_view name)
{
    auto v = read(name);
    if (!v)
        return std::string();
    if (v->type != static_cast<std::uint32_t>(RegType::String) && v->type != static_cast<std::uint32_t>(RegType::ExpandString))
        return Outcome<std::string>::failed("Invalid data type for '" + std::string(name) + "'");
    // Stored "abc\0" reads "abc"; bytes after the first zero are dropped, and a string without a
    // zero is returned whole.
    const auto zero = v->data.find('\0');
    return zero == std::string::npos ? v->data : v->data.substr(0, zero);
}

Outcome<std::int32_t> RegistryKey::ReadInteger(std::string_view name)
{
    auto v = read(name);
    if (!v || v->type != static_cast<std::uint32_t>(RegType::DWord) || v->data.size() != 4)
        return Outcome<std::int32_t>::failed("Invalid data type for '" + std::string(name) + "'");
    std::uint32_t u = 0;
    // Little-endian: bytes 2C 01 00 00 give 300, and FF FF FF FF gives -1 after the cast.
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | static_cast<unsigned char>(v->data[static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(u);
}

Failure RegistryKey::write(std::string_view name, RegType type, std::string_view data)
{
    const Failure failed = "Failed to set data for '" + std::string(name) + "'";
    if (db_ == nullptr)
        return failed;
    // Outside a batch each write is its own transaction; inside one it only records the first
    // name, which EndWrites names if the commit fails.
    const bool own = !inBatch_;
    if (inBatch_ && batchFirst_.empty())
        batchFirst_ = name;
    // IMMEDIATE takes the write lock at the start, so any wait for another copy happens under the
    // busy timeout before anything is written.
    if (own && !exec(db_, "BEGIN IMMEDIATE"))
        return failed;
    Statement up(db_, "INSERT OR REPLACE INTO registry_values(key, name, type, data) VALUES(?1, ?2, ?3, ?4)");
    bool ok = up.st != nullptr;
    if (ok) {
        up.bindText(1, path_);
        up.bindBlob(2, name);
        sqlite3_bind_int64(up.st, 3, static_cast<sqlite3_int64>(type));
        up.bindBlob(4, data);
        ok = sqlite3_step(up.st) == SQLITE_DONE;
    }
    if (own)
        ok = exec(db_, ok ? "COMMIT" : "ROLLBACK") && ok;
    return ok ? Failure() : failed;
}

Failure RegistryKey::WriteString(std::string_view name, std::string_view value)
{
    std::string data(value);
    data.push_back('\0'); // stored with its terminating zero
    return write(name, RegType::String, data);
}

Failure RegistryKey::WriteInteger(std::string_view name, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    // Uses the little-endian order ReadInteger expects: 300 is written 2C 01 00 00.
    const char bytes[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF), static_cast<char>((u >> 16) & 0xFF),
                           static_cast<char>((u >> 24) & 0xFF)};
    return write(name, RegType::DWord, std::string_view(bytes, 4));
}

Failure RegistryKey::WriteRaw(std::string_view name, RegType type, std::string_view data)
{
    return write(name, type, data);
}

void RegistryKey::BeginWrites()
{
    // A second BeginWrites inside a batch does nothing; if BEGIN fails, no batch starts and each
    // later write runs its own transaction.
    if (db_ != nullptr && !inBatch_ && exec(db_, "BEGIN IMMEDIATE")) {
        inBatch_ = true;
        batchFirst_.clear();
    }
}

Failure RegistryKey::EndWrites()
{
    if (db_ == nullptr || !inBatch_)
        return {};
    // Cleared before committing, so a later Close does not try to end this batch again.
    inBatch_ = false;
    if (exec(db_, "COMMIT"))
        return {};
    // None of the batch was stored: its first value is the one that failed.
    exec(db_, "ROLLBACK");
    // std::exchange also empties batchFirst_ for the next batch.
    return "Failed to set data for '" + std::exchange(batchFirst_, {}) + "'";
}

} // namespace qv
