/*
 * Keeps the calibration register in SQLite or PostgreSQL behind one SqlConnection.
 * ConfiguredRegisterLocation picks the backend and target, and ConnectRegister opens it after
 * checking a SQLite file's path. Open or InitRegister then bring the schema up to date with
 * MigrateRegister before a SqlRegister is handed out. SqlRegister owns its connection and turns
 * each call into one parameterised query whose rows become records through RecordOfRow, in the
 * column order of kColumns. Writes run inside a BeginWrite/Commit transaction and roll back on any
 * failure.
 */
#include "core/Register.h"

#include "core/MethodHistory.h"
#include "core/RegisterSchema.h"
#include "core/Settings.h"
#include "core/Sha256.h"
#include "core/SqlConnection.h"
#include "platform/Registry.h"

#include <sys/statfs.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

namespace core {

namespace {

constexpr const char* kRegisterValue = "Register";
constexpr const char* kRegisterFile = "register.sqlite";
// The order here is the order RecordOfRow reads by index, so a column added or moved here must
// move there too.
constexpr const char* kColumns =
    "id, made_at, login, host, action, method, outcome, coefficient, accepted, reason, audit_id, body, sha256";

// File systems whose locks SQLite cannot trust: the register would be damaged by two writers.
bool OnNetworkShare(const std::string& folder) {
    struct statfs fs {};
    // A folder statfs cannot read, for example one that does not exist yet, counts as local, and
    // the open that follows reports its own error.
    if (::statfs(folder.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x564C:        // NCP
    case 0x73757245UL:  // Coda
    case 0x5346414FUL:  // AFS
    case 0x47504653UL:  // GPFS
    case 0x19830326UL:  // FhGFS
    case 0x0BD00BD0UL:  // Lustre
    case 0x01021997UL:  // 9P
        return true;
    default: return false;
    }
}

// Gives ISO 8601 UTC text ending in Z, 20 characters, which fits the 32-byte buffer; it fills
// register_schema.applied_at.
std::string NowUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// A NULL column gives 0, and so does text that from_chars cannot read, because from_chars leaves
// value untouched on failure.
std::int64_t Integer(const std::optional<std::string>& text) {
    std::int64_t value = 0;
    if (text) std::from_chars(text->data(), text->data() + text->size(), value);
    return value;
}

// A NULL coefficient, the text NaN, or text that does not parse all give NaN, so a record without
// a coefficient reads back as NaN rather than 0.
double Real(const std::optional<std::string>& text) {
    double value = std::numeric_limits<double>::quiet_NaN();
    if (!text) return value;
    if (*text == "NaN") return value;
    std::from_chars(text->data(), text->data() + text->size(), value);
    return value;
}

// Reads columns by position in kColumns order; NULL text columns become empty strings, and
// accepted is true for any non-zero integer.
RegisterRecord RecordOfRow(const SqlRow& row) {
    RegisterRecord r;
    r.id = Integer(row[0]);
    r.time = row[1].value_or("");
    r.user = row[2].value_or("");
    r.host = row[3].value_or("");
    r.action = row[4].value_or("");
    r.method = row[5].value_or("");
    r.outcome = row[6].value_or("");
    r.coefficient = Real(row[7]);
    r.accepted = Integer(row[8]) != 0;
    r.reason = row[9].value_or("");
    r.auditId = row[10].value_or("");
    r.body = row[11].value_or("");
    r.sha256 = row[12].value_or("");
    return r;
}

template <class T>
RegisterResult<T> Failed(std::string error) {
    return RegisterResult<T>{std::nullopt, std::move(error)};
}

// Owns its connection for its whole life; Open builds it only after the schema is current, so
// every query here can rely on calibration_record existing.
class SqlRegister final : public Register {
public:
    SqlRegister(RegisterLocation location, std::unique_ptr<SqlConnection> db)
        : location_(std::move(location)), db_(std::move(db)) {}

    const RegisterLocation& Location() const override { return location_; }

    RegisterResult<std::int64_t> Insert(const RegisterRecord& r) override {
        std::string error;
        if (!db_->BeginWrite(error)) return Failed<std::int64_t>(error);
        // An empty audit id is stored as NULL, and UNIQUE treats NULLs as distinct, so records
        // without an audit line never collide while a repeated audit id does.
        const SqlValue auditId = r.auditId.empty() ? SqlValue(nullptr) : SqlValue(r.auditId);
        // The hash is made here from body, whatever sha256 the caller set. With ON CONFLICT DO
        // NOTHING, a duplicate audit id inserts nothing and RETURNING yields no row instead of
        // failing the transaction.
        std::optional<std::vector<SqlRow>> rows = db_->Query(
            "INSERT INTO calibration_record (made_at, login, host, action, method, outcome, coefficient, accepted, "
            "reason, audit_id, body, sha256) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) "
            "ON CONFLICT (audit_id) DO NOTHING RETURNING id",
            {r.time, r.user, r.host, r.action, r.method, r.outcome, r.coefficient,
             std::int64_t{r.accepted ? 1 : 0}, r.reason, auditId, r.body, Sha256Hex(r.body)},
            error);
        // Already there (the import of the audit trail met it twice): the record it has.
        if (rows && rows->empty() && !r.auditId.empty())
            rows = db_->Query("SELECT id FROM calibration_record WHERE audit_id = $1", {r.auditId}, error);
        // Three failures end the same way: the query failed, no id came back, or the commit
        // failed; Rollback undoes the open write. An empty result gets a fixed message because the
        // query itself reported no error.
        if (!rows || rows->empty() || !db_->Commit(error)) {
            if (rows && rows->empty()) error = "the record was not stored";
            db_->Rollback();
            return Failed<std::int64_t>(error);
        }
        // The new id, or for a duplicate audit id the existing record's id, so a repeated import
        // gets the same id back.
        return {Integer(rows->front()[0]), {}};
    }

    RegisterResult<std::vector<RegisterRecord>> List(const RegisterQuery& query) override {
        std::string sql = std::string("SELECT ") + kColumns + " FROM calibration_record";
        std::vector<SqlValue> params;
        std::vector<std::string> conditions;
        // Each placeholder is numbered from the parameter count when it is added, so numbers stay
        // in step with params whichever filters are set: method and limit alone give method = $1
        // and LIMIT $2.
        if (!query.method.empty()) {
            params.emplace_back(query.method);
            conditions.push_back("method = $" + std::to_string(params.size()));
        }
        if (!query.since.empty()) {
            params.emplace_back(query.since);
            // made_at is text, so this is a string comparison; it orders UTC ISO strings of one
            // form by time, and a bare date sorts before every time on that day.
            conditions.push_back("made_at >= $" + std::to_string(params.size()));
        }
        for (std::size_t i = 0; i < conditions.size(); ++i) sql += (i == 0 ? " WHERE " : " AND ") + conditions[i];
        // Newest first so that LIMIT keeps the newest records; Records then reverses them to
        // newest last.
        sql += " ORDER BY id DESC";
        if (query.limit > 0) {
            params.emplace_back(static_cast<std::int64_t>(query.limit));
            sql += " LIMIT $" + std::to_string(params.size());
        }
        return Records(sql, params);
    }

    // No matching row is a value holding nullopt, not an error; only a failed query is an error.
    RegisterResult<std::optional<RegisterRecord>> Find(std::int64_t id) override {
        RegisterResult<std::vector<RegisterRecord>> found =
            Records(std::string("SELECT ") + kColumns + " FROM calibration_record WHERE id = $1", {id});
        if (!found) return Failed<std::optional<RegisterRecord>>(found.error);
        if (found.value->empty()) return {std::optional<RegisterRecord>(), {}};
        return {std::optional<RegisterRecord>(std::move(found.value->front())), {}};
    }

    // Only written, accepted method saves count as trend points.
    RegisterResult<std::vector<TrendSample>> Trend(std::string_view method, std::size_t limit) override {
        std::string sql =
            "SELECT id, made_at, coefficient FROM calibration_record WHERE method = $1 AND action = 'save-method' "
            "AND outcome = 'written' AND accepted = 1 ORDER BY id DESC";
        std::vector<SqlValue> params{std::string(method)};
        if (limit > 0) {
            sql += " LIMIT $2";
            params.emplace_back(static_cast<std::int64_t>(limit));
        }
        std::string error;
        const std::optional<std::vector<SqlRow>> rows = db_->Query(sql, params, error);
        if (!rows) return Failed<std::vector<TrendSample>>(error);
        std::vector<TrendSample> samples;
        // Rows came newest first so LIMIT keeps the newest; reading them backwards gives oldest
        // first. With limit 3 and ids 1 to 5 matching, the query returns 5, 4, 3 and the samples
        // come out 3, 4, 5.
        for (auto row = rows->rbegin(); row != rows->rend(); ++row)
            samples.push_back({Integer((*row)[0]), (*row)[1].value_or(""), Real((*row)[2])});
        return {std::move(samples), {}};
    }

    // An empty auditId finds nothing, because Insert stores it as NULL and NULL never equals a
    // parameter.
    RegisterResult<bool> HasAuditId(std::string_view auditId) override {
        std::string error;
        const std::optional<std::vector<SqlRow>> rows =
            db_->Query("SELECT 1 FROM calibration_record WHERE audit_id = $1", {std::string(auditId)}, error);
        if (!rows) return Failed<bool>(error);
        return {!rows->empty(), {}};
    }

    SqlConnection& Connection() { return *db_; }

private:
    // Runs a SELECT of kColumns and returns its rows in reverse order; a failed query returns the
    // database's reason.
    RegisterResult<std::vector<RegisterRecord>> Records(const std::string& sql, const std::vector<SqlValue>& params) {
        std::string error;
        const std::optional<std::vector<SqlRow>> rows = db_->Query(sql, params, error);
        if (!rows) return Failed<std::vector<RegisterRecord>>(error);
        std::vector<RegisterRecord> records;
        for (auto row = rows->rbegin(); row != rows->rend(); ++row) records.push_back(RecordOfRow(*row));
        // Queries by id return one row; the others came newest first.
        return {std::move(records), {}};
    }

    RegisterLocation location_;
    std::unique_ptr<SqlConnection> db_;
};

// The version the register has; 0 for none yet.
std::optional<int> SchemaVersion(SqlConnection& db, std::string& error) {
    const std::optional<std::vector<SqlRow>> rows =
        db.Query("SELECT COALESCE(MAX(version), 0) FROM register_schema", {}, error);
    // On a failed query, error holds the database's reason and nullopt tells the caller to stop.
    if (!rows || rows->empty()) return std::nullopt;
    return static_cast<int>(Integer(rows->front()[0]));
}

// Asks whether register_schema exists without reading it, since reading a missing table would
// fail. PostgreSQL returns booleans as the text t or f. Returns false only when the query fails,
// leaving has unchanged.
bool PostgresHasSchema(SqlConnection& db, bool& has, std::string& error) {
    const std::optional<std::vector<SqlRow>> rows =
        db.Query("SELECT to_regclass('register_schema') IS NOT NULL", {}, error);
    if (!rows || rows->empty()) return false;
    has = rows->front()[0].value_or("") == "t";
    return true;
}

}  // namespace

// Applies in one transaction every migration newer than the recorded version and records each one
// in register_schema. Any failure rolls all of them back, so the version rows and the schema
// change land together or not at all.
bool MigrateRegister(SqlConnection& db, std::string& error) {
    // On SQLite the version is first read outside a transaction, so an up-to-date register opens
    // without taking the write lock.
    if (db.Kind() == SqlConnection::Dialect::Sqlite) {
        if (!db.Exec(kRegisterVersionTable, error)) return false;
        const std::optional<int> version = SchemaVersion(db, error);
        if (!version) return false;
        if (*version >= LatestRegisterVersion()) return true;
    }
    if (!db.BeginWrite(error)) return false;
    const auto fail = [&] {
        db.Rollback();
        return false;
    };
    // On PostgreSQL the version table is created and locked inside the transaction. The EXCLUSIVE
    // lock makes a second migrator wait until the first commits; it then reads the newer version
    // and applies nothing.
    if (db.Kind() == SqlConnection::Dialect::Postgres &&
        (!db.Exec(kRegisterVersionTable, error) || !db.Exec("LOCK TABLE register_schema IN EXCLUSIVE MODE", error)))
        return fail();
    // Read again under the write lock: another program may have migrated meanwhile.
    const std::optional<int> version = SchemaVersion(db, error);
    if (!version) return fail();
    for (const RegisterMigration& migration : RegisterMigrations()) {
        // A version at or below the recorded one is skipped: with recorded 1 and latest 1, nothing
        // runs.
        if (migration.version <= *version) continue;
        if (!db.Exec(MigrationSql(migration, db.Kind()), error) ||
            !db.Query("INSERT INTO register_schema (version, applied_at) VALUES ($1, $2)",
                      {std::int64_t{migration.version}, NowUtc()}, error))
            return fail();
    }
    if (!db.Commit(error)) return fail();
    return true;
}

// Empty when DataFolder gives no folder; ConnectRegister turns that empty target into its own
// error.
std::string DefaultRegisterPath() {
    const std::string folder = DataFolder();
    return folder.empty() ? std::string() : folder + "/" + kRegisterFile;
}

// A missing application key, settings key or value leaves text empty, which selects the default
// SQLite file.
RegisterLocation ConfiguredRegisterLocation() {
    std::string text;
    const std::string application = platform::ApplicationKeyPath();
    if (!application.empty()) {
        if (const std::optional<platform::RegistryKey> key =
                platform::RegistryKey::Open(platform::RootKey::LocalMachine, application + "\\" + kSettingsSection,
                                            platform::RegistryKey::Access::Read))
            platform::ReadRegString(text, *key, kRegisterValue, "");
    }
    // A URI prefix or any '=' marks a connection string, as in host=db dbname=register; anything
    // else is a SQLite path, which must later be absolute.
    const bool postgres = text.starts_with("postgresql://") || text.starts_with("postgres://") ||
                          text.find('=') != std::string::npos;
    if (postgres) return {RegisterLocation::Backend::Postgres, text};
    return {RegisterLocation::Backend::Sqlite, text.empty() ? DefaultRegisterPath() : text};
}

std::unique_ptr<SqlConnection> ConnectRegister(const RegisterLocation& location, std::string& error) {
    if (location.backend == RegisterLocation::Backend::Postgres) return OpenPostgres(location.target, error);
    if (location.target.empty()) {
        error = "no data folder for the register (neither XDG_DATA_HOME nor HOME is an absolute path)";
        return nullptr;
    }
    const std::filesystem::path path(location.target);
    if (!path.is_absolute()) {
        error = "the register's file \"" + location.target + "\" is not an absolute path";
        return nullptr;
    }
    // Only the default location gets its folder created; a configured path's folder must already
    // exist. Errors are ignored because the open below reports them.
    if (location.target == DefaultRegisterPath()) {
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
    }
    // The parent folder is checked because the file itself may not exist before the first open.
    if (OnNetworkShare(path.parent_path().string())) {
        error = "the register's file \"" + location.target +
                "\" is on a network share, where SQLite cannot lock it safely; a lab's shared register is a "
                "PostgreSQL database";
        return nullptr;
    }
    std::string reason;
    std::unique_ptr<SqlConnection> db = OpenSqlite(location.target, true, reason);
    if (!db) error = location.target + ": " + reason;
    return db;
}

std::string InitRegister(const RegisterLocation& location) {
    std::string error;
    std::unique_ptr<SqlConnection> db = ConnectRegister(location, error);
    if (!db) return error;
    // Roles come first because the migrations grant privileges to them; a failed roles block stops
    // before any table is made.
    if (db->Kind() == SqlConnection::Dialect::Postgres && !db->Exec(kPostgresRoles, error)) return error;
    if (!MigrateRegister(*db, error)) return error;
    return {};
}

// Assumes an empty database: the script has no version check, and its CREATE statements fail where
// their tables exist. The roles come before BEGIN, outside the transaction, and applied_at is the
// time the script was generated.
std::string RegisterInitSql(RegisterLocation::Backend backend) {
    const bool postgres = backend == RegisterLocation::Backend::Postgres;
    const SqlConnection::Dialect dialect = postgres ? SqlConnection::Dialect::Postgres : SqlConnection::Dialect::Sqlite;
    std::string sql = postgres ? std::string(kPostgresRoles) : std::string();
    sql += "BEGIN;\n";
    sql += kRegisterVersionTable;
    for (const RegisterMigration& migration : RegisterMigrations())
        sql += MigrationSql(migration, dialect) + "INSERT INTO register_schema (version, applied_at) VALUES (" +
               std::to_string(migration.version) + ", '" + NowUtc() + "');\n";
    return sql + "COMMIT;\n";
}

// SQLite registers are migrated on every open, which also creates the schema in a new file.
// PostgreSQL registers must already hold the schema; they are migrated only when older and refused
// when newer than LatestRegisterVersion.
RegisterResult<std::unique_ptr<Register>> Register::Open(const RegisterLocation& location) {
    using Result = RegisterResult<std::unique_ptr<Register>>;
    std::string error;
    std::unique_ptr<SqlConnection> db = ConnectRegister(location, error);
    if (!db) return Result{std::nullopt, error};
    if (db->Kind() == SqlConnection::Dialect::Postgres) {
        bool has = false;
        if (!PostgresHasSchema(*db, has, error)) return Result{std::nullopt, error};
        if (!has)
            return Result{std::nullopt,
                          "the register's database holds no register yet: its administrator runs "
                          "\"ostrel-cli register init\""};
        const std::optional<int> version = SchemaVersion(*db, error);
        if (!version) return Result{std::nullopt, error};
        if (*version > LatestRegisterVersion())
            return Result{std::nullopt, "the register's schema (version " + std::to_string(*version) +
                                            ") is newer than this program knows (" +
                                            std::to_string(LatestRegisterVersion()) + "): update the program"};
        // Migrating as an ordinary user fails where that user may not alter the tables, and the
        // database's reason is passed on.
        if (*version < LatestRegisterVersion() && !MigrateRegister(*db, error))
            return Result{std::nullopt, "the register's schema could not be brought up to date: " + error};
    } else if (!MigrateRegister(*db, error)) {
        return Result{std::nullopt, location.target + ": " + error};
    }
    return Result{std::unique_ptr<Register>(new SqlRegister(location, std::move(db))), {}};
}

}  // namespace core
