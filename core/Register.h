#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lab's calibration register: one record per calibration the program acts on (every method
// write and restore, whatever its outcome, and every "Записать в журнал"), kept in a database
// that every workstation of the lab shares. Two backends behind this one interface, with the same
// SQL schema, a schema version and migrations:
//   - SQLite (the default): $XDG_DATA_HOME/Tarnwick/Ostrel/register.sqlite, or a file on a local
//     disk named by the machine's "Register" value. WAL, a busy timeout, every write one
//     transaction. A file on a network share is not supported: SQLite's locks do not hold there
//     (Open refuses a file on NFS, SMB/CIFS and other network file systems it can tell).
//   - PostgreSQL: the machine's "Register" value holds a libpq connection string
//     ("postgresql://…" or "host=… dbname=…"). The program connects as the logged-in user (peer or
//     the lab's own authentication); no password is ever stored in a setting.
// Records are insert-only: the schema refuses UPDATE and DELETE with a trigger, and on PostgreSQL
// the operators' role is granted INSERT and SELECT alone.
//
// Threads: a Register is used by one thread at a time; a thread that needs the register opens its
// own. Nothing here touches a window. Every call may wait on the database (a busy lock, a network):
// the windows call it off their thread.
//
// Failures: every operation that can fail says so with the database's own reason in `error`
// (libpq's or SQLite's message, in its words), never by an exception.
namespace core {

// Where the register lives.
struct RegisterLocation {
    enum class Backend { Sqlite, Postgres };
    Backend backend = Backend::Sqlite;
    std::string target;  // the SQLite file's path, or the PostgreSQL connection string
};

// From the machine's "Register" value (HKEY_LOCAL_MACHINE\Software\Tarnwick\Velmora\Ostrel, the
// section "Ostrel" of the application key): a connection string ("postgresql://", "postgres://",
// or "key=value" pairs) is PostgreSQL, an absolute path a SQLite file; missing or empty, the
// default SQLite file in DataFolder(). Reads only.
RegisterLocation ConfiguredRegisterLocation();

// The default register: DataFolder() + "/register.sqlite"; "" without a data folder.
std::string DefaultRegisterPath();

// Makes the register at `location` ready: the schema (every migration it lacks) and, on
// PostgreSQL, the roles "ostrel_operator" (may SELECT and INSERT, never UPDATE or DELETE) and
// "ostrel_admin" (the maintainers', who migrate) with their grants. Run by the lab's administrator
// (`ostrel-cli register init`) as a user who may create roles and tables. "" when done, else why.
std::string InitRegister(const RegisterLocation& location);

// The SQL InitRegister runs, for a database administrator to read or run by hand.
std::string RegisterInitSql(RegisterLocation::Backend backend);

// One record as the register holds it.
struct RegisterRecord {
    std::int64_t id = 0;    // given by the database, increasing in the order records were made
    std::string time;       // UTC, "2026-12-11T10:15:00Z"
    std::string user;       // login
    std::string host;
    std::string action;     // "save-method", "restore-method", "record"
    std::string method;     // the method's title ("" when none was chosen)
    std::string outcome;    // "written", "recorded", or the code of why not
    double coefficient = 0; // K̄ of the calibration (what a write writes); NaN when there is none
    bool accepted = false;  // the verdict at that moment
    std::string reason;     // the operator's reason where one was asked, else ""
    std::string auditId;    // the audit line's "id" ("" for a record with no audit line)
    std::string body;       // the whole record: its canonical JSON (core/CalibrationRecord.h)
    std::string sha256;     // SHA-256 of `body`, lower-case hex, as stored
};

// What List selects: the newest `limit` records that match, returned newest last.
struct RegisterQuery {
    std::string method;   // "" for every method
    std::string since;    // UTC ISO time or date; "" for no bound
    std::size_t limit = 0;  // 0 for no limit
};

// One point of a method's trend: an accepted calibration whose average was written.
struct TrendSample {
    std::int64_t id = 0;
    std::string time;
    double coefficient = 0;
};

template <class T>
struct RegisterResult {
    std::optional<T> value;
    std::string error;  // why there is no value, in the database's words
    explicit operator bool() const { return value.has_value(); }
};

class Register {
public:
    virtual ~Register() = default;

    // Opens the register at `location`. A SQLite file that does not exist yet is created with the
    // schema (a single workstation needs nothing else); an older schema is migrated. A PostgreSQL
    // database must hold the schema already (`ostrel-cli register init`); an older one is
    // migrated when the user may, else refused with the reason.
    static RegisterResult<std::unique_ptr<Register>> Open(const RegisterLocation& location);

    // Adds a record (its id and sha256 are made here from `record.body`; the other fields must
    // agree with the body). One transaction. The new record's id.
    virtual RegisterResult<std::int64_t> Insert(const RegisterRecord& record) = 0;

    virtual RegisterResult<std::vector<RegisterRecord>> List(const RegisterQuery& query) = 0;
    virtual RegisterResult<std::optional<RegisterRecord>> Find(std::int64_t id) = 0;

    // The method's trend: its accepted records with outcome "written" and action "save-method",
    // oldest first; at most the newest `limit` (0: all).
    virtual RegisterResult<std::vector<TrendSample>> Trend(std::string_view method, std::size_t limit) = 0;

    // Whether a record with this audit line id is there (the import of the audit trail is
    // idempotent by it).
    virtual RegisterResult<bool> HasAuditId(std::string_view auditId) = 0;

    virtual const RegisterLocation& Location() const = 0;
};

}  // namespace core
