// A large calibration register for the benchmarks: `records` records spread over `methods`
// methods ("method-0", "method-1"...), each the record of a realistic audit line (five levels
// with paths, hashes, areas and amounts, the quality block), made in one transaction straight
// through the database so that building 100,000 does not take 100,000 synced commits.
#pragma once

#include "core/CalibrationRecord.h"
#include "core/Register.h"
#include "core/RegisterSchema.h"
#include "core/SqlConnection.h"
#include "support/ScratchRegister.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace bench {

inline std::string BigRegisterLine(int index, int methods) {
    nlohmann::json levels = nlohmann::json::array();
    for (int k = 0; k < 5; ++k)
        levels.push_back({{"level", k * 0.1},
                          {"path", "/srv/data/runs/2026-12/calibration-" + std::to_string(index) + "-" + std::to_string(k) + ".stg"},
                          {"sha256", std::string(64, 'a' + k)},
                          {"dateTime", "2026-12-10T10:15:00"},
                          {"sample", "Градуировка " + std::to_string(k)},
                          {"ethanolArea", 1000.5 + index + k},
                          {"standardArea", 2000.25 + k},
                          {"ethanolAmount", 0.05 * k},
                          {"standardAmount", 0.1},
                          {"coefficient", 0.98 + 0.001 * k}});
    char time[32];
    std::snprintf(time, sizeof time, "2026-%02d-%02dT%02d:%02d:00Z", 1 + index / 40000 % 12, 1 + index / 1440 % 28,
                  index / 60 % 24, index % 60);
    const double average = 0.98 + 0.0001 * (index % 100);
    return nlohmann::json{{"time", time},
                          {"user", "analyst"},
                          {"fullName", "Иванова Анна"},
                          {"host", "lab-3"},
                          {"version", "1.1.0"},
                          {"program", "ostrel"},
                          {"action", "save-method"},
                          {"method", "method-" + std::to_string(index % methods)},
                          {"file", "/srv/methods/method-" + std::to_string(index % methods) + ".mtd"},
                          {"outcome", "written"},
                          {"old", average - 0.001},
                          {"new", average},
                          {"backup", "/home/analyst/.local/share/Tarnwick/Ostrel/methods/x/20261210T101500Z.mtd"},
                          {"before", std::string(64, '1')},
                          {"after", std::string(64, '2')},
                          {"inputs", {{"nav", 1.5}, {"nav2", 1.2}, {"dolya", 0.999}}},
                          {"levels", levels},
                          {"average", average},
                          {"quality", {{"accepted", true}, {"rsd", 0.5}, {"spread", 1.2}, {"problems", nlohmann::json::array()}}},
                          {"trendVerdict", nullptr},
                          {"id", "big-" + std::to_string(index)}}
        .dump();
}

// Makes the schema at `location` (which must be empty) and fills it. "" when done, else why.
inline std::string BuildBigRegister(const core::RegisterLocation& location, int records, int methods) {
    if (std::string failure = core::InitRegister(location); !failure.empty()) return failure;
    std::string error;
    const std::unique_ptr<core::SqlConnection> db = core::ConnectRegister(location, error);
    if (!db || !db->BeginWrite(error)) return error;
    for (int i = 0; i < records; ++i) {
        const core::RegisterRecord r = *core::RecordOfAuditLine(BigRegisterLine(i, methods));
        if (!db->Query("INSERT INTO calibration_record (made_at, login, host, action, method, outcome, coefficient, "
                       "accepted, reason, audit_id, body, sha256) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, "
                       "$11, $12)",
                       {r.time, r.user, r.host, r.action, r.method, r.outcome, r.coefficient, std::int64_t{1}, r.reason,
                        r.auditId, r.body, r.sha256},
                       error)) {
            db->Rollback();
            return error;
        }
    }
    if (!db->Commit(error)) return error;
    // Fresh statistics, as a register that has lived a while has them.
    db->Exec(db->Kind() == core::SqlConnection::Dialect::Postgres ? "ANALYZE calibration_record" : "ANALYZE", error);
    return {};
}

// The size the register benchmarks use: 100,000 records over 20 methods, or
// OSTREL_BENCH_RECORDS=N records.
inline constexpr int kBigRegisterMethods = 20;
inline int BigRegisterRecords() {
    const char* n = std::getenv("OSTREL_BENCH_RECORDS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 100'000;
}

// One big register per backend for the whole run of a benchmark program: a scratch database
// (a SQLite file in a temporary folder, or a database on the server the PG* variables name) and
// why it could not be made ("" when it was).
struct BigRegisterFixture {
    std::unique_ptr<fixtures::ScratchRegister> scratch;
    std::string failure;
};
inline BigRegisterFixture& SharedBigRegister(core::RegisterLocation::Backend backend) {
    static std::map<core::RegisterLocation::Backend, BigRegisterFixture> made;
    auto [it, fresh] = made.try_emplace(backend);
    if (fresh) {
        it->second.scratch = std::make_unique<fixtures::ScratchRegister>(backend);
        it->second.failure = it->second.scratch->Available()
                                 ? BuildBigRegister(it->second.scratch->Location(), BigRegisterRecords(), kBigRegisterMethods)
                                 : "no PostgreSQL server: " + it->second.scratch->Why();
    }
    return it->second;
}

}  // namespace bench
