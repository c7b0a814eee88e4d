/*
 * Tests the core signing rules. They cover which user may add a review or approval under a policy,
 * and when repeated wrong passwords lock a signer and until when. They also cover how verification
 * reports a signature whose record changed, that points at another record or whose record is gone,
 * and how a signature line reads in local time. The rest checks how UTC times parse and print, and
 * how the policy switches are read from the machine settings hive. Record and Signed build bare
 * records and signatures. Each table test runs its cases through one core function and tags every
 * failure with the case's description.
 */
#include "core/Signature.h"

#include "core/Sha256.h"
#include "support/SettingsHome.h"
#include "support/TimeZone.h"

#include <gtest/gtest.h>

namespace {

using core::CheckSigning;
using core::Signature;
using core::SignatureMeaning;
using core::SigningFailure;
using core::SigningLockOf;
using core::SigningPolicy;
using core::SigningRefusal;
using namespace std::chrono_literals;

// The hash is taken from the body here, once; editing the body later without rehashing is exactly
// what VerifySignatures must report as a changed record.
core::RegisterRecord Record(std::int64_t id, const std::string& user, const std::string& body) {
    core::RegisterRecord r;
    r.id = id;
    r.user = user;
    r.action = "save-method";
    r.body = body;
    r.sha256 = core::Sha256Hex(body);
    return r;
}

// Leaves id, full name and hash unset, which the rule and lock tests do not need: they work from
// record, user, meaning and time.
Signature Signed(std::int64_t record, const std::string& user, SignatureMeaning meaning, const std::string& time = "2026-12-11T10:00:00Z") {
    Signature s;
    s.recordId = record;
    s.user = user;
    s.meaning = meaning;
    s.time = time;
    return s;
}

// Dereferences the parse result unchecked, so only valid literals may be passed; a bad one would
// be undefined behaviour rather than a failed expectation.
std::chrono::sys_seconds At(const char* text) { return *core::ParseUtcTime(text); }

TEST(Signing, RulesOfWhoMaySignWhat) {
    const core::RegisterRecord record = Record(7, "ivanov", "{}");
    const auto reviewed = SignatureMeaning::Reviewed;
    const auto approved = SignatureMeaning::Approved;
    // strict forbids the record's maker from signing it and requires someone else's review before
    // an approval; lax lifts both rules.
    const SigningPolicy strict{.allowSelfSigning = false, .approvalNeedsReview = true};
    const SigningPolicy lax{.allowSelfSigning = true, .approvalNeedsReview = false};
    const struct {
        const char* what;
        std::string user;
        SignatureMeaning meaning;
        std::vector<Signature> signatures;
        SigningPolicy policy;
        SigningRefusal refusal;
    } cases[] = {
        {"maker reviews own", "ivanov", reviewed, {}, strict, SigningRefusal::OwnRecord},
        {"maker reviews own, allowed", "ivanov", reviewed, {}, lax, SigningRefusal::None},
        {"another reviews", "petrov", reviewed, {}, strict, SigningRefusal::None},
        {"reviewed twice", "sidorov", reviewed, {Signed(7, "petrov", reviewed)}, strict, SigningRefusal::AlreadySigned},
        {"another record's review does not count", "sidorov", reviewed, {Signed(8, "petrov", reviewed)}, strict,
         SigningRefusal::None},
        {"approved without review", "petrov", approved, {}, strict, SigningRefusal::NeedsReview},
        {"approved without review, lab allows", "petrov", approved, {}, lax, SigningRefusal::None},
        {"approver's own review", "petrov", approved, {Signed(7, "petrov", reviewed)}, strict, SigningRefusal::NeedsReview},
        {"approved after another's review", "sidorov", approved, {Signed(7, "petrov", reviewed)}, strict,
         SigningRefusal::None},
        {"approved twice", "sidorov", approved, {Signed(7, "petrov", reviewed), Signed(7, "kozlov", approved)}, strict,
         SigningRefusal::AlreadySigned},
    };
    // The empty lock argument means an unlocked signer, so only user, meaning, earlier signatures
    // and policy decide each refusal.
    for (const auto& c : cases)
        EXPECT_EQ(CheckSigning(record, c.user, c.meaning, c.signatures, {}, c.policy), c.refusal) << c.what;

    // A lock outranks every other rule: even under lax, with no earlier signatures, a locked
    // signer is refused with Locked.
    core::SigningLock locked;
    locked.locked = true;
    EXPECT_EQ(CheckSigning(record, "petrov", reviewed, {}, locked, lax), SigningRefusal::Locked);
}

TEST(Signing, ThreeWrongPasswordsInARowLockForFiveMinutes) {
    auto failure = [](const char* user, const char* time) { return SigningFailure{0, user, time, 7}; };
    // until is the expected end of the lock as UTC text, empty when unlocked; inRow counts the
    // consecutive failures still counting. Failures are ordered by time, so in the out-of-order
    // case the last one is at 10:00:20 and the five-minute lock ends at 10:05:20. It still holds
    // at 10:05:19, but at exactly 10:05:20 it is over and the count returns to 0.
    const struct {
        const char* what;
        std::vector<SigningFailure> failures;
        std::vector<Signature> signatures;
        const char* now;
        bool locked;
        const char* until;
        int inRow;
    } cases[] = {
        {"two", {failure("u", "2026-12-11T10:00:00Z"), failure("u", "2026-12-11T10:00:10Z")}, {}, "2026-12-11T10:01:00Z",
         false, "", 2},
        {"three, out of order",
         {failure("u", "2026-12-11T10:00:20Z"), failure("u", "2026-12-11T10:00:00Z"), failure("u", "2026-12-11T10:00:10Z")},
         {}, "2026-12-11T10:05:19Z", true, "2026-12-11T10:05:20Z", 3},
        {"three, lock over",
         {failure("u", "2026-12-11T10:00:00Z"), failure("u", "2026-12-11T10:00:10Z"), failure("u", "2026-12-11T10:00:20Z")},
         {}, "2026-12-11T10:05:20Z", false, "", 0},
        {"a signature between",
         {failure("u", "2026-12-11T10:00:00Z"), failure("u", "2026-12-11T10:00:10Z"), failure("u", "2026-12-11T10:00:30Z")},
         {Signed(5, "u", SignatureMeaning::Reviewed, "2026-12-11T10:00:10Z")}, "2026-12-11T10:01:00Z", false, "", 1},
        {"another user's", {failure("v", "2026-12-11T10:00:00Z"), failure("v", "2026-12-11T10:00:01Z"),
                            failure("v", "2026-12-11T10:00:02Z"), failure("u", "2026-12-11T10:00:03Z")},
         {Signed(5, "v", SignatureMeaning::Reviewed, "2026-12-11T09:00:00Z")}, "2026-12-11T10:01:00Z", false, "", 1},
        {"failures during a lock do not count, after it the count starts anew",
         {failure("u", "2026-12-11T10:00:00Z"), failure("u", "2026-12-11T10:00:01Z"), failure("u", "2026-12-11T10:00:02Z"),
          failure("u", "2026-12-11T10:00:03Z"), failure("u", "2026-12-11T10:06:00Z")},
         {}, "2026-12-11T10:06:10Z", false, "", 1},
    };
    // A signature by the user resets the run, and a failure in the same second as the signature
    // counts as before it, leaving only the 10:00:30 failure. Another user's failures are ignored.
    // In the last case the fourth failure falls inside the lock up to 10:05:02 and is not counted,
    // so the one at 10:06:00 starts a new run of 1.
    for (const auto& c : cases) {
        const core::SigningLock lock = SigningLockOf("u", c.failures, c.signatures, At(c.now));
        EXPECT_EQ(lock.locked, c.locked) << c.what;
        EXPECT_EQ(lock.until, c.until) << c.what;
        EXPECT_EQ(lock.failuresInRow, c.inRow) << c.what;
    }
}

TEST(Signing, VerificationNamesChangedAndMisdirectedSignatures) {
    const core::RegisterRecord first = Record(1, "ivanov", R"({"coefficient":1.5})");
    core::RegisterRecord second = Record(2, "ivanov", R"({"coefficient":2.5})");
    // Each signature carries the hash of the record's body at the moment it is made, which is what
    // VerifySignatures later compares.
    const auto sign = [](const core::RegisterRecord& r, std::int64_t id) {
        Signature s = core::MakeSignature(r, "petrov", "Петров П. П.", SignatureMeaning::Reviewed, "", At("2026-12-11T10:00:00Z"));
        s.id = id;
        return s;
    };
    // Signed over the first record's hash but naming record 2, so verification reports it as
    // OtherRecord with otherRecordId 1; the orphan names record 9, which is not in the list,
    // giving RecordMissing.
    Signature misdirected = sign(first, 12);
    misdirected.recordId = 2;
    Signature orphan = sign(first, 13);
    orphan.recordId = 9;
    const std::vector<Signature> signatures = {sign(first, 10), sign(second, 11), misdirected, orphan};

    // The record's body edited in place, its stored hash left as it was.
    second.body = R"({"coefficient":2.6})";
    // Signature 10 matches its unchanged record and yields nothing, so exactly three problems
    // remain.
    const std::vector<core::SignatureProblem> problems = core::VerifySignatures({first, second}, signatures);
    ASSERT_EQ(problems.size(), 3u);
    using Kind = core::SignatureProblem::Kind;
    EXPECT_EQ(problems[0].kind, Kind::RecordChanged);
    EXPECT_EQ(problems[0].signatureId, 11);
    EXPECT_EQ(problems[1].kind, Kind::OtherRecord);
    EXPECT_EQ(problems[1].recordId, 2);
    EXPECT_EQ(problems[1].otherRecordId, 1);
    EXPECT_EQ(problems[2].kind, Kind::RecordMissing);
    // The message names the signature, the record whose hash it actually signed and the record it
    // claims.
    EXPECT_EQ(core::RussianText(core::SignatureProblemMessage(problems[1])),
              "подпись 12: подписан хеш записи 1, а не записи 2, которую она называет");
}

TEST(Signing, SignatureLineNamesSignerMeaningAndLocalTime) {
    // POSIX TZ "MSK-3" is three hours east of UTC, so 10:15 UTC prints as 13:15 local, with the
    // date in day.month.year order.
    fixtures::TimeZone zone("MSK-3");
    Signature s = Signed(7, "petrov", SignatureMeaning::Approved, "2026-12-11T10:15:00Z");
    s.fullName = "Петров Пётр Петрович";
    EXPECT_EQ(core::SignatureLine(s), "Подписано электронно: Петров Пётр Петрович (petrov), утверждено, 11.12.2026 13:15:00");
    // With no full name the login stands alone, without parentheses.
    s.fullName = "";
    EXPECT_EQ(core::SignatureLine(s), "Подписано электронно: petrov, утверждено, 11.12.2026 13:15:00");
}

TEST(Signing, UtcTimesReadBackAndNonsenseDoesNot) {
    // One second past the last second of February in a non-leap year must roll over into March.
    EXPECT_EQ(core::UtcTimeText(At("2026-02-28T23:59:59Z") + 1s), "2026-03-01T00:00:00Z");
    // Text without the trailing Z is still read as UTC.
    EXPECT_EQ(core::ParseUtcTime("2026-12-11T10:15:00"), At("2026-12-11T10:15:00Z"));
    // Rejected are an empty string, a day February does not have, a space instead of T, hour 25,
    // and an explicit offset.
    for (const char* bad : {"", "2026-02-30T10:00:00Z", "2026-12-11 10:15:00Z", "2026-12-11T25:00:00Z", "2026-12-11T10:15:00+03"})
        EXPECT_FALSE(core::ParseUtcTime(bad)) << bad;
}

TEST(Signing, LabsSwitchesComeFromTheMachineHive) {
    fixtures::SettingsHome home;
    // With no machine hive written, self-signing defaults to off.
    EXPECT_FALSE(core::ReadSigningPolicy().allowSelfSigning) << "no machine hive";
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"dword:00000001", true}, {"dword:00000000", false}, {"\"1\"", true}, {"\"yes\"", true},
                 {"\"0\"", false},         {"\"nein\"", false}};
    for (const auto& c : cases) {
        // Each case sets all three switches to the same value. A dword 1 and the strings "1" and
        // "yes" read as on; a dword 0 and the strings "0" and "nein" read as off.
        home.WriteMachineHive(std::string("Windows Registry Editor Version 5.00\n\n"
                                          "[HKEY_LOCAL_MACHINE\\Software\\Tarnwick\\Velmora\\Ostrel]\n") +
                              "\"AllowSelfSigning\"=" + c.value + "\n\"ApprovalNeedsReview\"=" + c.value +
                              "\n\"WriteNeedsApproval\"=" + c.value + "\n");
        const SigningPolicy policy = core::ReadSigningPolicy();
        EXPECT_EQ(policy.allowSelfSigning, c.on) << c.value;
        EXPECT_EQ(policy.approvalNeedsReview, c.on) << c.value;
        EXPECT_EQ(policy.writeNeedsApproval, c.on) << c.value;
    }
}

}  // namespace
