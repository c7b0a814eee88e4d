/*
 * Tests core::Register directly on both backends, along with the refusal path of a method write.
 * The helpers build an audit outcome line as JSON and turn it into a RegisterRecord through
 * RecordOfAuditLine. RegisterTest opens a scratch register, running InitRegister first on
 * Postgres, and lists all records. The tests cover insert, list, find and trend, four forked
 * writers, protection of records against an operator and the owner, repeated import of the trail,
 * and detection of changed rows by RecordDefect. The last test has SaveCoefficient refused while
 * the register is unreachable, then recorded once it is back.
 */
#include "core/CalibrationRecord.h"
#include "core/Calc.h"
#include "core/MethodWrite.h"
#include "core/Quality.h"
#include "core/Register.h"
#include "core/Sha256.h"
#include "platform/XTPRegistryManager.h"
#include "support/ScratchRegister.h"
#include "support/SettingsHome.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <set>

namespace {

using core::RegisterLocation;
using core::RegisterRecord;
using Json = nlohmann::json;
using Backend = RegisterLocation::Backend;

// An outcome line of the audit trail as a write leaves it.
std::string Line(const std::string& id, const std::string& method, double coefficient, bool accepted,
                 const std::string& time = "2026-12-10T10:15:00Z", const std::string& outcome = "written") {
    // nlohmann::json keeps object keys sorted, so the dumped line does not depend on the order
    // they are listed here.
    return Json{{"time", time},          {"user", "anna"},        {"host", "lab-3"},
                {"action", "save-method"}, {"method", method},      {"outcome", outcome},
                {"new", coefficient},     {"average", coefficient}, {"quality", {{"accepted", accepted}}},
                {"id", id},              {"prev", "0"}}
        .dump();
}

RegisterRecord Record(const std::string& id, const std::string& method, double coefficient, bool accepted = true,
                      const std::string& time = "2026-12-10T10:15:00Z", const std::string& outcome = "written") {
    return *core::RecordOfAuditLine(Line(id, method, coefficient, accepted, time, outcome));
}

// ASSERT cannot be used in a function that returns a value, so failure is an EXPECT plus nullptr,
// and callers ASSERT on the result.
std::unique_ptr<core::Register> Open(const RegisterLocation& location) {
    core::RegisterResult<std::unique_ptr<core::Register>> opened = core::Register::Open(location);
    EXPECT_TRUE(opened) << opened.error;
    return opened ? std::move(*opened.value) : nullptr;
}

class RegisterTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        OSTREL_NEED_REGISTER(scratch_);
        // Only Postgres needs InitRegister first. On Sqlite, Open alone gives a usable register.
        if (GetParam() == Backend::Postgres) {
            const std::string failure = core::InitRegister(scratch_.Location());
            ASSERT_EQ(failure, "");
        }
        register_ = Open(scratch_.Location());
        ASSERT_TRUE(register_);
    }

    std::vector<RegisterRecord> All() {
        auto listed = register_->List({});
        EXPECT_TRUE(listed) << listed.error;
        return listed ? *listed.value : std::vector<RegisterRecord>{};
    }

    fixtures::ScratchRegister scratch_{GetParam()};
    std::unique_ptr<core::Register> register_;
};

TEST_P(RegisterTest, InsertsListsFindsAndGivesTheTrend) {
    // 0.1 + 0.2 is not exactly 0.3, so reading it back tests that every digit of a double
    // survives.
    const std::vector<RegisterRecord> made = {
        Record("a1", "wine", 1.25, true, "2026-12-01T08:00:00Z"),
        Record("a2", "beer", 2.5, true, "2026-12-02T08:00:00Z"),
        Record("a3", "wine", 0.1 + 0.2, false, "2026-12-03T08:00:00Z"),  // not accepted: no trend point
        Record("a4", "wine", 1.5, true, "2026-12-04T08:00:00Z", "locked"),  // not written: no trend point
        Record("a5", "wine", 1.3, true, "2026-12-05T08:00:00Z"),
    };
    std::vector<std::int64_t> ids;
    for (const RegisterRecord& r : made) {
        const auto id = register_->Insert(r);
        ASSERT_TRUE(id) << id.error;
        // Each new id is greater than the last one.
        if (!ids.empty()) {
            EXPECT_GT(*id.value, ids.back());
        }
        ids.push_back(*id.value);
    }
    // Inserting a record of the same audit line again gives the record it has.
    EXPECT_EQ(*register_->Insert(made[1]).value, ids[1]);

    const std::vector<RegisterRecord> all = All();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all.front().auditId, "a1");  // newest last
    // The comparison is exact, not approximate.
    EXPECT_EQ(all[2].coefficient, 0.1 + 0.2) << "every digit comes back";
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].body, made[i].body);
        EXPECT_EQ(all[i].sha256, core::Sha256Hex(made[i].body));
        EXPECT_EQ(core::RecordDefect(all[i]), "");
    }
    // Wine records from the since date on are a3, a4 and a5. The limit of 2 keeps the newest two,
    // a4 and a5.
    const auto wine = register_->List({.method = "wine", .since = "2026-12-03", .limit = 2});
    ASSERT_TRUE(wine) << wine.error;
    ASSERT_EQ(wine.value->size(), 2u);
    EXPECT_EQ((*wine.value)[0].auditId, "a4");
    EXPECT_EQ((*wine.value)[1].auditId, "a5");

    const auto found = register_->Find(ids[1]);
    ASSERT_TRUE(found && *found.value);
    EXPECT_EQ((*found.value)->method, "beer");
    // A missing id is still a successful lookup, with an empty value.
    EXPECT_FALSE(*register_->Find(ids.back() + 100).value);

    // Only accepted, written points remain: a1 and a5. With a second argument of 1, only the
    // newest, a5, comes back.
    const auto trend = register_->Trend("wine", 0);
    ASSERT_TRUE(trend) << trend.error;
    ASSERT_EQ(trend.value->size(), 2u);
    EXPECT_EQ((*trend.value)[0].coefficient, 1.25);
    EXPECT_EQ((*trend.value)[1].time, "2026-12-05T08:00:00Z");
    EXPECT_EQ(register_->Trend("wine", 1).value->front().id, ids[4]);
    // HasAuditId also finds records that give no trend point.
    EXPECT_TRUE(*register_->HasAuditId("a3").value);
    EXPECT_FALSE(*register_->HasAuditId("zz").value);
}

TEST_P(RegisterTest, FourProgramsWritingAtOnceLoseNothing) {
    constexpr int kWriters = 4, kEach = 100;
    // The connection is closed before forking, so no child inherits it.
    register_.reset();  // the children open their own connections
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int status = 0;
            core::RegisterResult<std::unique_ptr<core::Register>> opened = core::Register::Open(scratch_.Location());
            // Status 3 means the open failed and 4 means an insert failed. Either stops the
            // child's loop.
            if (!opened) status = 3;
            for (int i = 0; i < kEach && status == 0; ++i)
                if (!(*opened.value)->Insert(Record(std::to_string(w) + "-" + std::to_string(i), "wine", 1 + i)))
                    status = 4;
            // stdio buffers are flushed by hand because _exit skips the flushing that exit would
            // do.
            std::fflush(nullptr);
            ::_exit(status);  // no destructors: the parent's state is not the child's to close
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    register_ = Open(scratch_.Location());
    std::set<std::string> seen;
    std::set<std::int64_t> ids;
    for (const RegisterRecord& r : All()) {
        seen.insert(r.auditId);
        ids.insert(r.id);
    }
    // Each child writes its own audit ids, of the form "w-i", so 400 distinct audit ids and 400
    // distinct row ids mean nothing was lost or merged.
    EXPECT_EQ(seen.size(), std::size_t{kWriters * kEach});
    EXPECT_EQ(ids.size(), std::size_t{kWriters * kEach});
}

TEST_P(RegisterTest, RecordsCannotBeChangedOrRemoved) {
    ASSERT_TRUE(register_->Insert(Record("a1", "wine", 1.25)));
    const std::unique_ptr<core::SqlConnection> owner = scratch_.Owner();
    ASSERT_TRUE(owner);
    std::string error;
    if (GetParam() == Backend::Postgres) {
        // An operator: a login of the operators' role, as the lab gives each analyst.
        const std::string analyst = fixtures::UniqueName("ostrel_analyst");
        // A login in the operator role can insert and read records, but privileges deny update,
        // delete and truncate.
        ASSERT_TRUE(owner->Exec("CREATE ROLE " + analyst + " LOGIN IN ROLE ostrel_operator", error)) << error;
        ASSERT_TRUE(owner->Exec("SET ROLE " + analyst, error)) << error;
        EXPECT_TRUE(owner->Query("INSERT INTO calibration_record (made_at, login, host, action, method, outcome, "
                                 "accepted, reason, body, sha256) VALUES ('t', 'u', 'h', 'record', 'wine', 'recorded', "
                                 "0, '', '{}', '')",
                                 {}, error))
            << error;
        EXPECT_TRUE(owner->Query("SELECT count(*) FROM calibration_record", {}, error)) << error;
        for (const char* change : {"UPDATE calibration_record SET coefficient = 2", "DELETE FROM calibration_record",
                                   "TRUNCATE calibration_record"}) {
            EXPECT_FALSE(owner->Exec(change, error)) << change;
            EXPECT_NE(error.find("permission denied"), std::string::npos) << error;
        }
        // DROP OWNED clears what the role holds so that DROP ROLE can succeed.
        ASSERT_TRUE(owner->Exec("RESET ROLE; DROP OWNED BY " + analyst + "; DROP ROLE " + analyst, error)) << error;
    }
    // Not even the database's owner changes a record without first removing the trigger.
    for (const char* change : {"UPDATE calibration_record SET coefficient = 2", "DELETE FROM calibration_record"}) {
        // Even the owner, who holds every privilege, is stopped by the trigger's "kept unchanged"
        // error.
        EXPECT_FALSE(owner->Exec(change, error)) << change;
        EXPECT_NE(error.find("kept unchanged"), std::string::npos) << error;
    }
    // On Postgres the analyst's insert added a second record.
    EXPECT_EQ(All().size(), GetParam() == Backend::Postgres ? 2u : 1u);
}

TEST_P(RegisterTest, ImportingTheAuditTrailTwiceGivesEachRecordOnce) {
    core::AuditLines trail;
    trail.lines = {Json{{"action", "save-method"}, {"outcome", "attempt"}, {"id", "w1"}}.dump(),
                   Line("w1", "wine", 1.25, true),
                   Json{{"action", "audit-check"}, {"outcome", "chain-broken"}, {"line", 1}}.dump(),
                   Line("w2", "wine", 1.5, false, "2026-12-11T10:15:00Z", "not-writable"),
                   "{\"action\":\"save-method\",\"outc"};
    // The last line is marked torn, like a partly written line at the end of the log.
    trail.lastLineTorn = true;
    // The first import adds only the two outcome lines of w1 and w2, skipping the attempt line,
    // the check line and the torn line. The second import adds nothing.
    for (const std::size_t expected : {2u, 0u}) {
        const auto imported = core::ImportAuditTrail(*register_, trail);
        ASSERT_TRUE(imported) << imported.error;
        EXPECT_EQ(*imported.value, expected);
    }
    const std::vector<RegisterRecord> all = All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].auditId, "w1");
    EXPECT_EQ(all[1].outcome, "not-writable");
}

TEST_P(RegisterTest, AChangedRecordIsFound) {
    for (const char* id : {"a1", "a2", "a3"}) ASSERT_TRUE(register_->Insert(Record(id, "wine", 1.25)));
    const std::unique_ptr<core::SqlConnection> owner = scratch_.Owner();
    std::string error;
    const bool sqlite = GetParam() == Backend::Sqlite;
    ASSERT_TRUE(owner->Exec(sqlite ? "DROP TRIGGER calibration_record_no_update"
                                   : "ALTER TABLE calibration_record DISABLE TRIGGER USER",
                            error))
        << error;
    // a2's body changes so it no longer matches its stored SHA-256, while a3's coefficient column
    // no longer agrees with its body. a1 is untouched and shows no defect.
    ASSERT_TRUE(owner->Exec("UPDATE calibration_record SET body = replace(body, '1.25', '1.5') WHERE audit_id = 'a2'; "
                            "UPDATE calibration_record SET coefficient = 9 WHERE audit_id = 'a3'",
                            error))
        << error;
    const std::vector<RegisterRecord> all = All();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(core::RecordDefect(all[0]), "");
    EXPECT_NE(core::RecordDefect(all[1]).find("SHA-256"), std::string::npos);
    EXPECT_NE(core::RecordDefect(all[2]).find("coefficient"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Backends, RegisterTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return info.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });

// A method write with the register in the way: the method as it was, the refusal in the trail,
// then, with the register back, the refusal and the next write both in it.
class RegisterOfWrites : public ::testing::TestWithParam<Backend> {
protected:
    // This is 120 filler bytes with a seven-byte sequence at offset 40. The double goes 31 bytes
    // past it, at offset 71, copied in the machine's byte order, which is the same spacing as the
    // command-line fixture's file.
    static std::string MethodBytes(double coefficient) {
        std::string bytes(120, 'm');
        bytes.replace(40, 7, "\x06\xFD\xF2\xE0\xED\xEE\xEB");
        std::memcpy(bytes.data() + 40 + 31, &coefficient, 8);
        return bytes;
    }
    void SetUp() override {
        OSTREL_NEED_REGISTER(scratch_);
        if (GetParam() == Backend::Postgres) {
            ASSERT_EQ(core::InitRegister(scratch_.Location()), "");
        }
        folder_ = home_.Dir().MakeFolder("methods");
        // The method folder is stored in the settings so that SaveCoefficient can find wine.
        platform::XTPRegistryManager().SetStringValue("", "MethodPath", folder_);
        wine_ = home_.Dir().WriteFile("methods/wine.mtd", MethodBytes(50));
    }
    // Rewrites the machine hive so that the next call uses this register location.
    void UseRegister(const std::string& value) { home_.WriteMachineHive(fixtures::RegisterHive(value)); }

    fixtures::ScratchRegister scratch_{GetParam()};
    fixtures::SettingsHome home_;
    std::string folder_, wine_;
};

TEST_P(RegisterOfWrites, AWriteIsRefusedWhenTheRegisterCannotBeReached) {
    // On Sqlite the register's folder does not exist. On Postgres, port 1 with a two-second
    // timeout makes the connection fail quickly.
    UseRegister(GetParam() == Backend::Sqlite ? home_.Dir().Path() + "/no such folder/register.sqlite"
                                              : "host=127.0.0.1 port=1 connect_timeout=2");
    const std::string before = fixtures::ReadFileBytes(wine_);
    // The write is refused before the method changes. The trail's only line records the refusal
    // and contains the register's error.
    const core::MethodWriteReport refused = core::SaveCoefficient("wine", 2.5, {"ostrel-cli"});
    EXPECT_EQ(refused.fault, core::MethodFault::RegisterUnavailable);
    EXPECT_FALSE(refused.registerError.empty());
    EXPECT_EQ(fixtures::ReadFileBytes(wine_), before);
    const core::AuditLines trail = core::SplitAuditLog(fixtures::ReadFileBytes(home_.OstrelData() + "/audit.jsonl"));
    ASSERT_EQ(trail.lines.size(), 1u);
    const Json refusal = Json::parse(trail.lines[0]);
    EXPECT_EQ(refusal["outcome"], "register-unavailable");
    EXPECT_NE(refusal["error"].get<std::string>().find(refused.registerError), std::string::npos);
    // Recording a calibration is refused the same way.
    EXPECT_EQ(core::RecordCalibration("wine", {"ostrel-cli"}).fault, core::MethodFault::RegisterUnavailable);

    UseRegister(scratch_.Location().target);
    core::Calibration calibration;
    calibration.averageCoefficient = 2.5;
    core::CalibrationQuality quality;
    quality.accepted = true;
    const core::MethodWriteReport written = core::SaveCoefficient(
        "wine", 2.5, {.program = "ostrel", .calibration = &calibration, .quality = &quality, .reason = "new column"});
    ASSERT_TRUE(written.Written()) << core::MethodFaultText(written.fault);
    // The message streams only when the expectation fails, and then notices is not empty, so
    // front() is valid there.
    EXPECT_TRUE(written.notices.empty()) << written.notices.front();
    const auto opened = core::Register::Open(scratch_.Location());
    ASSERT_TRUE(opened) << opened.error;
    const auto all = (*opened.value)->List({});
    ASSERT_TRUE(all) << all.error;
    // The three records are the write's refusal, the refused RecordCalibration (action record),
    // and the write itself. Trail lines made while the register was unreachable reach it with the
    // next write.
    ASSERT_EQ(all.value->size(), 3u);
    EXPECT_EQ((*all.value)[0].outcome, "register-unavailable");
    EXPECT_EQ((*all.value)[1].action, "record");
    const RegisterRecord& last = all.value->back();
    EXPECT_EQ(last.id, written.registerId);
    EXPECT_EQ(last.reason, "new column");
    EXPECT_TRUE(last.accepted);
    // Refusals give no trend points. Only the write does.
    EXPECT_EQ((*opened.value)->Trend("wine", 0).value->size(), 1u);
    // The record is the outcome line of the trail, to the byte.
    const core::AuditLines after = core::SplitAuditLog(fixtures::ReadFileBytes(home_.OstrelData() + "/audit.jsonl"));
    // The register's body equals the trail's last outcome line, byte for byte.
    EXPECT_EQ(core::RecordOfAuditLine(after.lines.back())->body, last.body);
    const Json body = Json::parse(last.body);
    EXPECT_EQ(body["levels"].size(), 5u);
    EXPECT_TRUE(body["levels"][1].contains("ethanolArea"));
    EXPECT_TRUE(body["trendVerdict"].is_null());
    EXPECT_TRUE(body.contains("fullName"));
}

INSTANTIATE_TEST_SUITE_P(Backends, RegisterOfWrites, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return info.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
