/*
 * Holds the register's schema as a list of versioned migrations, written in one SQL text with
 * markers, and expands them for SQLite or PostgreSQL. MigrationSql replaces each marker: {id} with
 * the dialect's generated primary key, {keep_unchanged table} with triggers that refuse changes,
 * and {operators table privileges} with grants on PostgreSQL and nothing on SQLite.
 * MigrateRegister and RegisterInitSql run the expanded text in version order and record each
 * version in the register_schema table defined here.
 */
#include "core/RegisterSchema.h"

#include <regex>

namespace core {

// IF NOT EXISTS lets this run before every version check, and the primary key keeps a version from
// being recorded twice.
const char* const kRegisterVersionTable =
    "CREATE TABLE IF NOT EXISTS register_schema (\n"
    "  version INTEGER PRIMARY KEY,\n"
    "  applied_at TEXT NOT NULL\n"
    ");\n";

// Two blocks: a role made by another session meanwhile is no error, and the one failure does not
// keep the other role from being made.
const char* const kPostgresRoles =
    "DO $$ BEGIN\n"
    "  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'ostrel_operator') THEN\n"
    "    CREATE ROLE ostrel_operator NOLOGIN;\n"
    "  END IF;\n"
    "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;\n"
    "END $$;\n"
    "DO $$ BEGIN\n"
    "  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'ostrel_admin') THEN\n"
    "    CREATE ROLE ostrel_admin NOLOGIN;\n"
    "  END IF;\n"
    "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;\n"
    "END $$;\n";

// Versions must increase along the list, and the list must not be empty, because
// LatestRegisterVersion reads its last entry. An entry already applied to a register is never run
// there again, so a schema change needs a new entry.
const std::vector<RegisterMigration>& RegisterMigrations() {
    static const std::vector<RegisterMigration> migrations = {
        {1,
         "CREATE TABLE calibration_record (\n"
         "  id {id},\n"
         "  made_at TEXT NOT NULL,\n"
         "  login TEXT NOT NULL,\n"
         "  host TEXT NOT NULL,\n"
         "  action TEXT NOT NULL,\n"
         "  method TEXT NOT NULL,\n"
         "  outcome TEXT NOT NULL,\n"
         "  coefficient DOUBLE PRECISION,\n"
         "  accepted INTEGER NOT NULL,\n"
         "  reason TEXT NOT NULL,\n"
         "  audit_id TEXT UNIQUE,\n"
         "  body TEXT NOT NULL,\n"
         "  sha256 TEXT NOT NULL\n"
         ");\n"
         "CREATE INDEX calibration_record_method ON calibration_record (method, id);\n"
         "{keep_unchanged calibration_record}\n"
         "{operators calibration_record SELECT, INSERT}\n"
         "{operators register_schema SELECT}\n"},
    };
    return migrations;
}

int LatestRegisterVersion() { return RegisterMigrations().back().version; }

namespace {

std::string KeepUnchanged(const std::string& table, SqlConnection::Dialect dialect) {
    if (dialect == SqlConnection::Dialect::Sqlite)
        return "CREATE TRIGGER " + table + "_no_update BEFORE UPDATE ON " + table +
               " BEGIN SELECT RAISE(ABORT, 'the records of " + table + " are kept unchanged'); END;\n" +
               "CREATE TRIGGER " + table + "_no_delete BEFORE DELETE ON " + table +
               " BEGIN SELECT RAISE(ABORT, 'the records of " + table + " are kept unchanged'); END;";
    // The function is shared by every table and replaced each time. A statement trigger covers
    // TRUNCATE, which does not fire row triggers.
    return "CREATE OR REPLACE FUNCTION ostrel_keep_unchanged() RETURNS trigger LANGUAGE plpgsql AS $$\n"
           "BEGIN RAISE EXCEPTION 'the records of % are kept unchanged', TG_TABLE_NAME; END $$;\n"
           "CREATE TRIGGER " + table + "_unchanged BEFORE UPDATE OR DELETE ON " + table +
           " FOR EACH ROW EXECUTE FUNCTION ostrel_keep_unchanged();\n"
           "CREATE TRIGGER " + table + "_not_truncated BEFORE TRUNCATE ON " + table +
           " FOR EACH STATEMENT EXECUTE FUNCTION ostrel_keep_unchanged();";
}

std::string Operators(const std::string& table, const std::string& privileges, SqlConnection::Dialect dialect) {
    // SQLite has no roles or grants, so the marker expands to nothing.
    if (dialect == SqlConnection::Dialect::Sqlite) return "";
    return "REVOKE ALL ON " + table + " FROM PUBLIC;\n" + "GRANT " + privileges + " ON " + table +
           " TO ostrel_operator;\n" + "GRANT ALL ON " + table + " TO ostrel_admin;";
}

}  // namespace

std::string MigrationSql(const RegisterMigration& migration, SqlConnection::Dialect dialect) {
    const bool sqlite = dialect == SqlConnection::Dialect::Sqlite;
    std::string sql = migration.sql;
    std::string out;
    // Group 1 is the marker's name, group 2 a table name, and group 3 the rest up to the brace:
    // {operators calibration_record SELECT, INSERT} gives calibration_record and SELECT, INSERT.
    static const std::regex marker(R"(\{(id|keep_unchanged|operators)(?: (\w+))?(?: ([^}]*))?\})");
    auto begin = std::sregex_iterator(sql.begin(), sql.end(), marker);
    std::size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        // Text between markers is copied unchanged; last is where the previous marker ended, and
        // the tail after the final marker is appended on return.
        out += sql.substr(last, static_cast<std::size_t>(m.position()) - last);
        if (m[1] == "id")
            out += sqlite ? "INTEGER PRIMARY KEY" : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
        else if (m[1] == "keep_unchanged")
            out += KeepUnchanged(m[2], dialect);
        else
            out += Operators(m[2], m[3], dialect);
        last = static_cast<std::size_t>(m.position() + m.length());
    }
    return out + sql.substr(last);
}

}  // namespace core
