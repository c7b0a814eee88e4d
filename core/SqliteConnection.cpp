#include "core/NumberText.h"
#include "core/SqlConnection.h"

#include <sqlite3.h>

#include <cmath>
#include <string>

namespace core {

namespace {

// Milliseconds SQLite keeps retrying a locked database before it reports SQLITE_BUSY; the
// immediate lock taken by BeginWrite waits this long.
constexpr int kBusyTimeoutMs = 30000;

class SqliteConnection final : public SqlConnection {
public:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    // The connection is the handle's only owner, so destroying it closes the database.
    ~SqliteConnection() override { sqlite3_close_v2(db_); }

    Dialect Kind() const override { return Dialect::Sqlite; }

    bool Exec(std::string_view sql, std::string& error) override {
        char* message = nullptr;
        const std::string text(sql);
        // sqlite3_exec runs each statement of the text in turn, which is why Exec accepts several
        // separated by semicolons. The copy supplies the terminating NUL that a string_view lacks.
        if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
        // sqlite3_exec's own message is preferred when it allocated one, and it must be released
        // with sqlite3_free; otherwise the handle's last error is used.
        error = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        return false;
    }

    std::optional<std::vector<SqlRow>> Query(std::string_view sql, const std::vector<SqlValue>& params,
                                             std::string& error) override {
        sqlite3_stmt* statement = nullptr;
        // Only the first statement of `sql` is compiled; any text after it is ignored, because the
        // tail pointer is not requested.
        if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            return std::nullopt;
        }
        std::optional<std::vector<SqlRow>> rows = Run(statement, params, error);
        // The statement is finalized on both success and failure of Run, so no prepared statement
        // outlives the call.
        sqlite3_finalize(statement);
        return rows;
    }

    bool BeginWrite(std::string& error) override { return Exec("BEGIN IMMEDIATE", error); }

private:
    std::optional<std::vector<SqlRow>> Run(sqlite3_stmt* statement, const std::vector<SqlValue>& params,
                                           std::string& error) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            // Parameter i is looked up under the name "$(i+1)", so params[0] is "$1". A name used
            // twice in the SQL shares one index, so a single bind covers both uses.
            const std::string name = "$" + std::to_string(i + 1);
            const int index = sqlite3_bind_parameter_index(statement, name.c_str());
            if (index == 0) continue;  // the statement does not use this one
            const SqlValue& value = params[i];
            int result = SQLITE_OK;
            // A NaN double binds NULL, and so does nullptr. SQLite copies the text
            // (SQLITE_TRANSIENT), so the caller's string need not outlive the step.
            if (const auto* number = std::get_if<std::int64_t>(&value))
                result = sqlite3_bind_int64(statement, index, *number);
            else if (const auto* real = std::get_if<double>(&value))
                result = std::isnan(*real) ? sqlite3_bind_null(statement, index)
                                           : sqlite3_bind_double(statement, index, *real);
            else if (const auto* text = std::get_if<std::string>(&value))
                result = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                                           SQLITE_TRANSIENT);
            else
                result = sqlite3_bind_null(statement, index);
            if (result != SQLITE_OK) {
                error = sqlite3_errmsg(db_);
                return std::nullopt;
            }
        }
        std::vector<SqlRow> rows;
        for (;;) {
            const int step = sqlite3_step(statement);
            // A statement that yields no rows ends here with an empty vector rather than nothing.
            if (step == SQLITE_DONE) return rows;
            if (step != SQLITE_ROW) {
                error = sqlite3_errmsg(db_);
                return std::nullopt;
            }
            SqlRow row;
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                // A NULL column becomes an empty optional, which keeps it distinct from an empty
                // string.
                if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                    row.emplace_back();
                } else if (sqlite3_column_type(statement, c) == SQLITE_FLOAT) {
                    // Every digit (SQLite's own text rounds to 15 figures), whatever the locale.
                    row.emplace_back(ShortestText(sqlite3_column_double(statement, c)));
                } else {
                    // Integers, text and blobs all come back as text. The byte count is taken
                    // after the text call and bounds the copy, so embedded NULs are kept.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    row.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
                }
            }
            rows.push_back(std::move(row));
        }
    }

    sqlite3* db_;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path, bool create, std::string& error) {
    sqlite3* db = nullptr;
    // FULLMUTEX makes SQLite serialize use of the handle. Without `create`, a missing file makes
    // the open fail instead of creating a new file.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // A null handle after sqlite3_open_v2 means it could not allocate one. A non-null handle
        // from a failed open must still be closed.
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    auto connection = std::make_unique<SqliteConnection>(db);
    // WAL lets readers go on while a record is written; FULL syncs every commit, so that a record
    // told as made survives a power cut.
    if (!connection->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON", error))
        return nullptr;
    return connection;
}

}  // namespace core
