#pragma once

#include "core/Register.h"
#include "core/RegisterSchema.h"
#include "core/SqlConnection.h"
#include "support/TempDir.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>

// A register of its own for one test: a SQLite file in a temporary folder, or a PostgreSQL
// database made for the test on the server the PG* environment variables name (as pg_virtualenv
// sets them) and dropped after it, so that tests running at once never meet. Without a server the
// PostgreSQL one is not there (Available() false, Why() says why): the test skips, unless
// OSTREL_REQUIRE_POSTGRES=1 asks for a server, when it fails.
namespace fixtures {

inline bool PostgresRequired() {
    const char* required = std::getenv("OSTREL_REQUIRE_POSTGRES");
    return required && std::string(required) == "1";
}

// The server's administrative connection (the PG* variables), or nothing with `error`.
inline std::unique_ptr<core::SqlConnection> PostgresAdmin(std::string& error) { return core::OpenPostgres("", error); }

inline std::string UniqueName(const std::string& stem) {
    static std::atomic<int> counter{0};
    std::random_device device;
    return stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + std::to_string(device() % 100000);
}

class ScratchRegister {
public:
    explicit ScratchRegister(core::RegisterLocation::Backend backend) {
        location_.backend = backend;
        if (backend == core::RegisterLocation::Backend::Sqlite) {
            location_.target = dir_.Path() + "/register.sqlite";
            return;
        }
        admin_ = PostgresAdmin(why_);
        if (!admin_) return;
        database_ = UniqueName("ostrel_test");
        if (!admin_->Exec("CREATE DATABASE " + database_, why_)) {
            admin_.reset();
            return;
        }
        location_.target = "dbname=" + database_;
    }
    ~ScratchRegister() {
        if (!admin_) return;
        std::string ignored;
        admin_->Exec("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)", ignored);
    }
    ScratchRegister(const ScratchRegister&) = delete;
    ScratchRegister& operator=(const ScratchRegister&) = delete;

    bool Available() const { return location_.backend == core::RegisterLocation::Backend::Sqlite || admin_ != nullptr; }
    const std::string& Why() const { return why_; }
    const core::RegisterLocation& Location() const { return location_; }
    const TempDir& Dir() const { return dir_; }

    // A connection as the database's owner (the server's administrator), past the register's own
    // rules: what someone with the database's keys could do to it.
    std::unique_ptr<core::SqlConnection> Owner() const {
        std::string error;
        return core::ConnectRegister(location_, error);
    }

private:
    TempDir dir_;
    core::RegisterLocation location_;
    std::unique_ptr<core::SqlConnection> admin_;
    std::string database_, why_;
};

// Skips the test (or fails it where a server is required) when `scratch` has no database.
#define OSTREL_NEED_REGISTER(scratch)                                                                 \
    do {                                                                                              \
        if (!(scratch).Available()) {                                                                 \
            if (fixtures::PostgresRequired()) FAIL() << "no PostgreSQL server: " << (scratch).Why(); \
            GTEST_SKIP() << "no PostgreSQL server: " << (scratch).Why();                              \
        }                                                                                             \
    } while (0)

// The per-machine hive with the value "Register" (and nothing else).
inline std::string RegisterHive(const std::string& value) {
    std::string escaped;
    for (char c : value) escaped += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Tarnwick\\Velmora\\Ostrel]\n"
           "\"Register\"=\"" + escaped + "\"\n";
}

}  // namespace fixtures
