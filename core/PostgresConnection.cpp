/*
 * Implements SqlConnection over libpq. OpenPostgres connects with a default timeout and an
 * application name, silences server notices and hands the PGconn to a PostgresConnection, which
 * owns it and closes it when destroyed. Exec runs plain SQL. Query sends its parameters as text
 * and returns each row as text cells or nulls. BeginWrite opens a transaction. All three report
 * failure through Succeeded, which fills `error` with libpq's trimmed message.
 */
#include "core/NumberText.h"
#include "core/SqlConnection.h"

#include <libpq-fe.h>

#include <cmath>
#include <string>

namespace core {

namespace {

// libpq takes every connection parameter as text, so the timeout is a string.
constexpr const char* kConnectTimeoutSeconds = "10";

// libpq's messages end with a newline; the program adds its own.
std::string Trimmed(const char* message) {
    // A null message gives an empty string; trailing newlines and spaces are stripped, so "timeout
    // expired\n" becomes "timeout expired".
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

class PostgresConnection final : public SqlConnection {
public:
    explicit PostgresConnection(PGconn* connection) : connection_(connection) {}
    ~PostgresConnection() override { PQfinish(connection_); }

    Dialect Kind() const override { return Dialect::Postgres; }

    bool Exec(std::string_view sql, std::string& error) override {
        // PQexec needs a null-terminated string, which a string_view need not be, so the SQL is
        // copied for the call.
        PGresult* result = PQexec(connection_, std::string(sql).c_str());
        const bool done = Succeeded(result, error);
        // The result is cleared whatever the outcome, after Succeeded has taken its error text.
        PQclear(result);
        return done;
    }

    std::optional<std::vector<SqlRow>> Query(std::string_view sql, const std::vector<SqlValue>& params,
                                             std::string& error) override {
        // Each parameter becomes text, or nullopt for SQL NULL: 42 gives "42", a double gives
        // ShortestText's form, NaN gives NULL, a string is copied and any other alternative gives
        // NULL.
        std::vector<std::optional<std::string>> texts;
        for (const SqlValue& value : params) {
            if (const auto* number = std::get_if<std::int64_t>(&value))
                texts.emplace_back(std::to_string(*number));
            else if (const auto* real = std::get_if<double>(&value))
                texts.push_back(std::isnan(*real) ? std::nullopt : std::optional(ShortestText(*real)));
            else if (const auto* text = std::get_if<std::string>(&value))
                texts.emplace_back(*text);
            else
                texts.emplace_back();
        }
        // The pointers are taken only once `texts` is complete, because growing the vector can
        // move short strings and leave earlier pointers dangling.
        std::vector<const char*> pointers;
        for (const auto& text : texts) pointers.push_back(text ? text->c_str() : nullptr);
        // Null types let the server infer each parameter's type, null lengths and formats mean
        // text parameters, and the final 0 asks for text results.
        PGresult* result = PQexecParams(connection_, std::string(sql).c_str(), static_cast<int>(pointers.size()),
                                        nullptr, pointers.data(), nullptr, nullptr, 0);
        std::optional<std::vector<SqlRow>> rows;
        if (Succeeded(result, error)) {
            rows.emplace();
            for (int r = 0; r < PQntuples(result); ++r) {
                SqlRow row;
                for (int c = 0; c < PQnfields(result); ++c) {
                    // A null cell becomes a default-constructed value; any other cell is copied
                    // with its exact length.
                    if (PQgetisnull(result, r, c))
                        row.emplace_back();
                    else
                        row.emplace_back(std::string(PQgetvalue(result, r, c),
                                                     static_cast<std::size_t>(PQgetlength(result, r, c))));
                }
                rows->push_back(std::move(row));
            }
        }
        PQclear(result);
        // Returns nullopt on failure, with `error` set, and an empty vector for a statement that
        // returns no rows.
        return rows;
    }

    bool BeginWrite(std::string& error) override { return Exec("BEGIN", error); }

private:
    bool Succeeded(PGresult* result, std::string& error) {
        // A null result counts as a fatal error. Only COMMAND_OK and TUPLES_OK succeed, so an
        // empty query also fails.
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
        error = Trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(connection_));
        // When the result carries no message, the connection's own message is used instead.
        if (error.empty()) error = Trimmed(PQerrorMessage(connection_));
        return false;
    }

    PGconn* connection_;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenPostgres(const std::string& conninfo, std::string& error) {
    // Later keywords win: a timeout in the string itself replaces this one. An empty "dbname"
    // leaves every parameter to the PG* environment variables.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {kConnectTimeoutSeconds, "ostrel", conninfo.c_str(), nullptr};
    // The final 1 (expand_dbname) makes libpq parse the "dbname" value as a full connection string
    // or URI.
    PGconn* connection = PQconnectdbParams(keywords, values, 1);
    // PQconnectdbParams returns null only when it cannot allocate the connection.
    if (!connection) {
        error = "out of memory";
        return nullptr;
    }
    if (PQstatus(connection) != CONNECTION_OK) {
        error = Trimmed(PQerrorMessage(connection));
        // A connection that failed still has to be freed with PQfinish.
        PQfinish(connection);
        return nullptr;
    }
    // Notices (a table that exists already...) are not the operator's business.
    PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
    return std::make_unique<PostgresConnection>(connection);
}

}  // namespace core
