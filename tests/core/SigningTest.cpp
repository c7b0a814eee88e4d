/*
 * Runs core::SignRecord end to end against a scratch register on both SQLite and PostgreSQL. A
 * signature is stored once per meaning with the record's hash, and its audit line leaves out the
 * password. Rule refusals come before any password prompt, and the database itself refuses
 * duplicate, orphaned, changed or deleted signatures. Three wrong passwords lock the signer and
 * are kept. The fixture opens the register and inserts one record made by one user. Its Sign
 * helper then drives SignRecord with a scripted prompt and verifier at a chosen time.
 */
#include "core/Signing.h"

#include "core/AuditLog.h"
#include "core/Register.h"
#include "core/Sha256.h"
#include "support/ScratchRegister.h"
#include "support/SettingsHome.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using Backend = core::RegisterLocation::Backend;
using core::SignatureMeaning;
using Kind = core::SigningOutcome::Kind;

// Fills the columns a stored record carries; only user, who as maker may not sign, and body, whose
// hash is signed, matter to the tests.
core::RegisterRecord Made(const std::string& user, const std::string& body) {
    core::RegisterRecord r;
    r.time = "2026-12-11T09:00:00Z";
    r.user = user;
    r.host = "lab-3";
    r.action = "record";
    r.method = "wine";
    r.outcome = "recorded";
    r.coefficient = 1.25;
    r.accepted = true;
    r.body = body;
    return r;
}

class SignRecord : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        OSTREL_NEED_REGISTER(scratch_);
        // PostgreSQL needs its schema created by InitRegister before Open; an empty returned
        // string means success.
        if (GetParam() == Backend::Postgres) {
            ASSERT_EQ(core::InitRegister(scratch_.Location()), "");
        }
        auto opened = core::Register::Open(scratch_.Location());
        ASSERT_TRUE(opened) << opened.error;
        register_ = std::move(*opened.value);
        // recordId_ is the record every Sign call targets; its maker is the user the self-signing
        // rule concerns.
        const auto id = register_->Insert(Made("anna", R"({"coefficient":1.25})"));
        ASSERT_TRUE(id) << id.error;
        recordId_ = *id.value;
    }

    // Signs as `login` with a password check that accepts `right` only, counting the prompts.
    core::SigningOutcome Sign(const std::string& login, SignatureMeaning meaning, const std::string& typed,
                              const char* now = "2026-12-11T10:00:00Z",
                              platform::PasswordResult otherwise = platform::PasswordResult::Refused) {
        // Counts each prompt so a test can prove that a refusal came before the password was
        // asked; it always answers with the typed text.
        const core::PasswordPrompt prompt = [&](std::string*) {
            ++prompts_;
            return std::optional<std::string>(typed);
        };
        // Also checks that SignRecord passes the signer's own login. Only "right" is accepted, and
        // otherwise chooses the failure result so a test can stand in for PAM being unavailable.
        const core::PasswordVerifier verify = [&](const std::string& user, const std::string& password) {
            EXPECT_EQ(user, login);
            return password == "right" ? platform::PasswordVerdict{platform::PasswordResult::Accepted, ""}
                                       : platform::PasswordVerdict{otherwise, "Authentication failure"};
        };
        // The full name is "Full " plus the login, which the first test reads back; now is parsed
        // and dereferenced unchecked, so it must be valid.
        return core::SignRecord(*register_, {recordId_, meaning, "ok", "ostrel-cli"}, {login, "Full " + login}, {}, prompt,
                                verify, *core::ParseUtcTime(now));
    }

    fixtures::SettingsHome home_;
    fixtures::ScratchRegister scratch_{GetParam()};
    std::unique_ptr<core::Register> register_;
    std::int64_t recordId_ = 0;
    int prompts_ = 0;
};

TEST_P(SignRecord, ASignatureIsStoredOncePerMeaningAndAudited) {
    const core::SigningOutcome signed_ = Sign("boris", SignatureMeaning::Reviewed, "right");
    ASSERT_EQ(signed_.kind, Kind::Signed) << signed_.detail;
    const auto stored = register_->Signatures({.recordId = recordId_});
    ASSERT_TRUE(stored) << stored.error;
    ASSERT_EQ(stored.value->size(), 1u);
    const core::Signature& s = stored.value->front();
    EXPECT_EQ(s.id, signed_.signature.id);
    EXPECT_EQ(s.user, "boris");
    EXPECT_EQ(s.fullName, "Full boris");
    EXPECT_EQ(s.time, "2026-12-11T10:00:00Z");
    EXPECT_EQ(s.comment, "ok");
    // The stored hash is that of the body as it was when signed.
    EXPECT_EQ(s.recordSha256, core::Sha256Hex(R"({"coefficient":1.25})"));
    EXPECT_TRUE(signed_.auditWritten);
    const std::optional<core::AuditLines> trail = core::ReadAuditLog(core::AuditLogPath());
    ASSERT_TRUE(trail && !trail->lines.empty());
    const nlohmann::json line = nlohmann::json::parse(trail->lines.back());
    EXPECT_EQ(line["action"], "sign");
    EXPECT_EQ(line["record"], recordId_);
    // The serialized audit line must not contain the typed password anywhere.
    EXPECT_EQ(line.dump().find("right"), std::string::npos) << "the password went into the trail";

    // The rules hold before the password is asked; the database holds once-per-meaning by itself.
    prompts_ = 0;
    // A second review gets AlreadySigned and the maker's approval gets OwnRecord, both under the
    // default policy and both without a prompt.
    EXPECT_EQ(Sign("clara", SignatureMeaning::Reviewed, "right").refusal, core::SigningRefusal::AlreadySigned);
    EXPECT_EQ(Sign("anna", SignatureMeaning::Approved, "right").refusal, core::SigningRefusal::OwnRecord);
    EXPECT_EQ(prompts_, 0);
    // InsertSignature skips SignRecord's rules, so these refusals come from the database: the same
    // signature again, then one for a record id the register lacks.
    core::Signature again = s;
    EXPECT_FALSE(register_->InsertSignature(again));
    again.recordId = recordId_ + 100;
    again.meaning = SignatureMeaning::Approved;
    EXPECT_FALSE(register_->InsertSignature(again)) << "a signature of a record the register does not have";

    // Even the owner connection cannot update or delete signatures; the error text containing
    // "kept unchanged" shows the table is append-only in the database itself.
    const std::unique_ptr<core::SqlConnection> owner = scratch_.Owner();
    std::string error;
    for (const char* change : {"UPDATE record_signature SET login = 'x'", "DELETE FROM record_signature"}) {
        EXPECT_FALSE(owner->Exec(change, error)) << change;
        EXPECT_NE(error.find("kept unchanged"), std::string::npos) << error;
    }
}

TEST_P(SignRecord, ThreeWrongPasswordsLockTheSignerAndAreRecorded) {
    for (int i = 1; i <= 3; ++i) {
        const core::SigningOutcome o = Sign("boris", SignatureMeaning::Reviewed, "wrong");
        EXPECT_EQ(o.kind, Kind::WrongPassword);
        // Every wrong password gives WrongPassword, but only the third sets the lock.
        EXPECT_EQ(o.lock.locked, i == 3) << i;
    }
    const auto failures = register_->SigningFailures("boris");
    ASSERT_TRUE(failures) << failures.error;
    EXPECT_EQ(failures.value->size(), 3u);
    // Each failure records the record being signed, not just the login.
    EXPECT_EQ(failures.value->front().recordId, recordId_);
    // Nobody takes a failure back to lift the lock.
    std::string error;
    EXPECT_FALSE(scratch_.Owner()->Exec("DELETE FROM signing_failure", error));
    EXPECT_NE(error.find("kept unchanged"), std::string::npos) << error;

    prompts_ = 0;
    // The failures were at the default 10:00:00, so the lock runs to 10:05:00: one second earlier
    // is refused without a prompt, and at 10:05:00 signing succeeds.
    const core::SigningOutcome locked = Sign("boris", SignatureMeaning::Reviewed, "right", "2026-12-11T10:04:59Z");
    EXPECT_EQ(locked.refusal, core::SigningRefusal::Locked);
    EXPECT_EQ(prompts_, 0);
    EXPECT_EQ(Sign("boris", SignatureMeaning::Reviewed, "right", "2026-12-11T10:05:00Z").kind, Kind::Signed);

    // PAM that cannot decide is no failure of the user's.
    EXPECT_EQ(Sign("clara", SignatureMeaning::Approved, "x", "2026-12-11T10:06:00Z", platform::PasswordResult::Unavailable).kind,
              Kind::PamUnavailable);
    // An Unavailable verdict becomes PamUnavailable and stores no failure, so it can never count
    // toward a lock.
    EXPECT_TRUE(register_->SigningFailures("clara").value->empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, SignRecord, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return info.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
