/*
 * Runs the register subcommands, and calibrate's --record and --save-method options, against a
 * real register on each backend. The RegisterCommand fixture writes the demo profile and points
 * the XDG configuration variables at it. It then appends the register's location to the machine
 * registry file and runs "register init" before every test. The tests make records through
 * calibrate and read them back with register list and show. They change a row as the database
 * owner so that register verify fails, seed a drifting history that makes a write need a reason,
 * and run four shell loops at once. A separate test only prints the administrator's SQL.
 */
#include "CliRun.h"
#include "core/CalibrationRecord.h"
#include "core/Register.h"
#include "support/DemoProfile.h"
#include "support/ScratchRegister.h"
#include "support/SettingsHome.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace {

using clitest::Cli;
using clitest::CliResult;
using Json = nlohmann::json;
using Backend = core::RegisterLocation::Backend;

// The demo profile (a complete, accepted calibration and the method "Этанол") with the register
// the test's backend gives.
class RegisterCommand : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        OSTREL_NEED_REGISTER(scratch_);
        // The environment variables are overwritten (third argument 1) so the settings the program
        // reads are the demo's user and machine configuration.
        demo_ = fixtures::WriteDemoProfile(home_.Dir().Path() + "/demo");
        ::setenv("XDG_CONFIG_HOME", demo_.userConfig.c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", demo_.machineConfig.c_str(), 1);
        // Append mode keeps the demo's own keys. The temporary stream closes at the end of the
        // statement, so the file is complete before init runs.
        std::ofstream(demo_.machineConfig + "/Tarnwick/registry.reg", std::ios::app)
            << "\n[HKEY_LOCAL_MACHINE\\Software\\Tarnwick\\Velmora\\Ostrel]\n\"Register\"=\""
            << scratch_.Location().target << "\"\n";
        // Every test starts from a freshly initialised, empty register. The record numbers 1, 2
        // and 3 below rely on that.
        const CliResult init = Cli({"register", "init"});
        ASSERT_EQ(init.status, 0) << init.err;
    }
    // With exceptions turned off, unparsable output gives a discarded value, so expectations fail
    // instead of the test aborting.
    static Json Parsed(const CliResult& run) { return Json::parse(run.out, nullptr, false); }

    // Members are initialised in declaration order, so the backend's scratch register exists
    // before the settings home and the profile.
    fixtures::ScratchRegister scratch_{GetParam()};
    fixtures::SettingsHome home_;
    fixtures::DemoProfile demo_;
};

TEST_P(RegisterCommand, RecordsWritesListsShowsAndVerifies) {
    // --record adds a register record without touching the method, and keeps the reason.
    const CliResult recorded = Cli({"calibrate", "--stored", "--record", "--reason", "check after service"});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const Json record = Parsed(recorded)["write"];
    EXPECT_EQ(record["done"], true);
    EXPECT_EQ(record["record"], 1);
    const std::string before = fixtures::ReadFileBytes(demo_.MethodFile("Этанол"));

    // --save-method writes the stored calibration's average into the method, and the method's
    // bytes change.
    const CliResult saved = Cli({"calibrate", "--stored", "--save-method", "Этанол"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const Json write = Parsed(saved);
    EXPECT_EQ(write["write"]["new"], write["averageCoefficient"]);
    EXPECT_NE(fixtures::ReadFileBytes(demo_.MethodFile("Этанол")), before);
    // A method without an ethanol record is refused, yet it still becomes record 3 with outcome
    // no-ethanol-record.
    EXPECT_EQ(Cli({"calibrate", "--stored", "--save-method", "Метанол"}).status, 1) << "no ethanol record";

    const CliResult listed = Cli({"register", "list"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const Json all = Parsed(listed);
    ASSERT_EQ(all.size(), 3u) << listed.out;
    EXPECT_EQ(all[0]["action"], "record");
    EXPECT_EQ(all[0]["reason"], "check after service");
    EXPECT_EQ(all[1]["outcome"], "written");
    EXPECT_EQ(all[1]["accepted"], true);
    EXPECT_EQ(all[2]["outcome"], "no-ethanol-record");
    // The method filter leaves only the refused record. A since date far in the future leaves
    // none.
    EXPECT_EQ(Parsed(Cli({"register", "list", "--method", "Метанол"})).size(), 1u);
    EXPECT_EQ(Parsed(Cli({"register", "list", "--since", "2999-01-01"})).size(), 0u);
    const CliResult csv = Cli({"register", "list", "--csv"});
    // rfind from position 0 tests for a prefix: a fixed header, CRLF line ends, then record 1
    // first.
    EXPECT_EQ(csv.out.rfind("id,time,user,host,action,method,outcome,coefficient,accepted,reason,auditId,sha256\r\n1,",
                            0),
              0u)
        << csv.out;

    // show gives the full body of record 2, with its five calibration levels and the average that
    // was written.
    const Json body = Parsed(Cli({"register", "show", "2"}));
    ASSERT_TRUE(body.is_object());
    EXPECT_EQ(body["method"], "Этанол");
    EXPECT_EQ(body["levels"].size(), 5u);
    EXPECT_EQ(body["levels"][1]["sample"], "Градуировка 0.05");
    EXPECT_EQ(body["average"], write["averageCoefficient"]);
    EXPECT_EQ(Cli({"register", "show", "9"}).status, 1);

    EXPECT_EQ(Cli({"register", "verify"}).status, 0);
    std::string error;
    const auto owner = scratch_.Owner();
    // The owner must first take the guard away: Sqlite drops the no-update trigger, while Postgres
    // disables user triggers on the table.
    ASSERT_TRUE(owner->Exec(GetParam() == Backend::Sqlite ? "DROP TRIGGER calibration_record_no_update"
                                                          : "ALTER TABLE calibration_record DISABLE TRIGGER USER",
                            error))
        << error;
    // The refused record is made to claim it was written, and verify names both the record and the
    // column.
    ASSERT_TRUE(owner->Exec("UPDATE calibration_record SET outcome = 'written' WHERE id = 3", error)) << error;
    const CliResult verify = Cli({"register", "verify"});
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.err.find("record 3 has been changed: its column outcome"), std::string::npos) << verify.err;
}

// The method's last twenty writes alternate 10 and 11: the demo's K̄ of about 100.6 is far beyond
// the action limit, so --save-method wants a reason, as the dialog asks for one, and records it
// with the trend's verdict.
TEST_P(RegisterCommand, AWriteOffTheMethodsTrendNeedsAReason) {
    auto opened = core::Register::Open(scratch_.Location());
    ASSERT_TRUE(opened) << opened.error;
    // Twenty earlier writes for the method, with times a second apart and distinct ids, are
    // inserted straight into the register through core.
    for (int i = 0; i < 20; ++i) {
        const std::string line = Json{{"time", "2026-12-01T08:00:" + std::to_string(10 + i) + "Z"},
                                      {"user", "anna"},
                                      {"host", "lab-3"},
                                      {"action", "save-method"},
                                      {"method", "Этанол"},
                                      {"outcome", "written"},
                                      {"new", i % 2 == 0 ? 10 : 11},
                                      {"average", i % 2 == 0 ? 10 : 11},
                                      {"quality", {{"accepted", true}}},
                                      {"id", "drift" + std::to_string(i)},
                                      {"prev", "0"}}
                                     .dump();
        // Each line goes through the same conversion that the program applies to its audit trail.
        const auto inserted = (*opened.value)->Insert(*core::RecordOfAuditLine(line));
        ASSERT_TRUE(inserted) << inserted.error;
    }
    const std::string before = fixtures::ReadFileBytes(demo_.MethodFile("Этанол"));
    // Without --reason the write is refused and the method file keeps its bytes.
    const CliResult refused = Cli({"calibrate", "--stored", "--save-method", "Этанол"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("needs --reason"), std::string::npos) << refused.err;
    EXPECT_EQ(fixtures::ReadFileBytes(demo_.MethodFile("Этанол")), before) << "refused: the method untouched";

    const CliResult written = Cli({"calibrate", "--stored", "--save-method", "Этанол", "--reason", "new column"});
    ASSERT_EQ(written.status, 0) << written.err;
    // The record number from the command's output is looked up through the register opened above.
    const auto record = (*opened.value)->Find(Parsed(written)["write"]["record"].get<std::int64_t>());
    ASSERT_TRUE(record && *record.value);
    const Json body = Json::parse((**record.value).body);
    EXPECT_EQ(body["reason"], "new column");
    // The stored body carries the reason and the one rule that fired.
    EXPECT_EQ(body["trendVerdict"]["rules"], Json::array({"beyond-action"})) << body["trendVerdict"].dump();
}

TEST_P(RegisterCommand, FourProgramsRecordingAtOnceLoseNothing) {
    // Quoting keeps a binary path with spaces intact inside the shell command.
    const std::string cli = clitest::ShellQuote(OSTREL_CLI);
    const std::string loop = "for i in $(seq 25); do " + cli + " calibrate --stored --record >/dev/null || exit 1; done";
    // Four copies of the loop run in the background. Each runs the program 25 times, for 100
    // records in all.
    const std::string all = "(" + loop + ") & (" + loop + ") & (" + loop + ") & (" + loop + ") & wait";
    // Each program is its own user's trail here: the four share the data folder, as one analyst's
    // four windows would.
    ASSERT_EQ(std::system(("sh -c " + clitest::ShellQuote(all)).c_str()), 0);
    const Json listed = Parsed(Cli({"register", "list"}));
    ASSERT_EQ(listed.size(), 100u);
    std::set<std::string> ids;
    // One hundred distinct audit ids show that no record was lost or duplicated.
    for (const Json& r : listed) ids.insert(r["auditId"].get<std::string>());
    EXPECT_EQ(ids.size(), 100u);
}

// With a connection string in the machine hive, --print-sql prints the statements for the
// administrator. The test checks for the operator role, a grant of select and insert only, a
// trigger before update or delete, and an identity column.
TEST(RegisterInit, PrintsTheSqlForTheAdministrator) {
    fixtures::SettingsHome home;
    home.WriteMachineHive(fixtures::RegisterHive("host=db.lab dbname=ostrel"));
    const CliResult sql = Cli({"register", "init", "--print-sql"});
    EXPECT_EQ(sql.status, 0);
    for (const char* part : {"CREATE ROLE ostrel_operator", "GRANT SELECT, INSERT ON calibration_record TO ostrel_operator",
                             "BEFORE UPDATE OR DELETE ON calibration_record", "GENERATED ALWAYS AS IDENTITY"})
        EXPECT_NE(sql.out.find(part), std::string::npos) << part;
}

// Each parameter gets a readable name in the test's full name.
INSTANTIATE_TEST_SUITE_P(Backends, RegisterCommand, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return info.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
