#pragma once

#include "core/SqlConnection.h"

#include <memory>
#include <string>
#include <vector>

// The register's schema as numbered migrations, one SQL text each for both databases. A text may
// hold two markers that differ between them:
//   {id}                      the record number column: a rowid on SQLite, an identity on PostgreSQL
//   {keep_unchanged TABLE}    triggers that refuse every UPDATE and DELETE of TABLE
//   {operators TABLE PRIVS}   on PostgreSQL, PRIVS on TABLE for the operators' role and all of it
//                             for the maintainers' role; nothing on SQLite
// A new version of the schema is one more entry at the end of RegisterMigrations(), never a change
// of an entry that a register may already have applied.
namespace core {

struct RegisterMigration {
    int version;
    const char* sql;
};

const std::vector<RegisterMigration>& RegisterMigrations();
int LatestRegisterVersion();

// The migration's text for `dialect`, the markers replaced.
std::string MigrationSql(const RegisterMigration& migration, SqlConnection::Dialect dialect);

// The table of applied versions, created when missing (the same text on both).
extern const char* const kRegisterVersionTable;

// PostgreSQL only: the two roles ("ostrel_operator": SELECT and INSERT; "ostrel_admin": the
// maintainers', who migrate), made when missing. Run before the migrations that grant to them.
extern const char* const kPostgresRoles;

}  // namespace core

namespace core {

struct RegisterLocation;

// Connects to the register's database without looking at its schema (the default SQLite file's
// folder is made; a SQLite file on a network share is refused). Nothing, with the reason, when it
// cannot.
std::unique_ptr<SqlConnection> ConnectRegister(const RegisterLocation& location, std::string& error);

// Applies the migrations the database has not had yet, in one transaction under a lock, so that
// two programs opening a new register at once migrate it once.
bool MigrateRegister(SqlConnection& db, std::string& error);

}  // namespace core
