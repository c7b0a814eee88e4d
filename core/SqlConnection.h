#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The register's small window onto a database: SQLite (libsqlite3) or PostgreSQL (libpq), so that
// everything above speaks one SQL text to either. Internal to the register (core/Register.cpp).
//
// SQL is written with numbered parameters "$1", "$2"... (PostgreSQL's form; the SQLite side binds
// them by name). Values go in as text or numbers; what comes back is text, as the database writes
// it, with nothing for NULL. A double that is not a number goes in as NULL.
//
// Threads: one connection, one thread at a time. Failures come back as false or nothing, with the
// database's own message in `error`; nothing throws.
namespace core {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using SqlRow = std::vector<std::optional<std::string>>;

class SqlConnection {
public:
    enum class Dialect { Sqlite, Postgres };

    virtual ~SqlConnection() = default;
    virtual Dialect Kind() const = 0;

    // Runs `sql`, one or more statements without parameters.
    virtual bool Exec(std::string_view sql, std::string& error) = 0;

    // Runs one statement with `params`; its rows (none for a statement that returns none).
    virtual std::optional<std::vector<SqlRow>> Query(std::string_view sql, const std::vector<SqlValue>& params,
                                                     std::string& error) = 0;

    // Starts a transaction that writes: on SQLite it takes the write lock at once (BEGIN
    // IMMEDIATE), so that two writers wait on the busy timeout instead of failing at commit.
    virtual bool BeginWrite(std::string& error) = 0;
    bool Commit(std::string& error) { return Exec("COMMIT", error); }
    void Rollback() {
        std::string ignored;
        Exec("ROLLBACK", ignored);
    }
};

// Opens (and creates, when `create`) the SQLite file at `path`: WAL, a busy timeout of 30 s,
// foreign keys on. Nothing, with the reason, when it cannot.
std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path, bool create, std::string& error);

// Connects to PostgreSQL with the libpq connection string `conninfo` ("" takes everything from the
// PG* environment variables), as the logged-in user; a connection attempt gives up after 10 s
// unless the string says otherwise.
std::unique_ptr<SqlConnection> OpenPostgres(const std::string& conninfo, std::string& error);

}  // namespace core
