#pragma once

#include "core/Message.h"
#include "core/Register.h"
#include "core/SignatureRecord.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Electronic signatures of register records: who reviewed or approved a calibration, when, and
// what exactly they signed (the SHA-256 of the record's canonical JSON at that moment). Kept in
// the register, insert-only like the records, and as an audit line.
//
// Everything here is pure: the rules decide from the lists the register gives (a record, its
// signatures, a user's failed tries), so they hold the same in the window and in ostrel-cli and
// test without PAM or a database. Times are UTC texts as the register stores them
// ("2026-12-11T10:15:00Z"); a time that does not read as one counts as the oldest possible.
namespace core {

// "reviewed", "approved": how the register, the audit trail and ostrel-cli name a meaning.
std::string_view MeaningCode(SignatureMeaning meaning);
std::optional<SignatureMeaning> ParseMeaning(std::string_view code);
// "проверено", "утверждено" (translation context "Signature").
Message MeaningMessage(SignatureMeaning meaning);

// What the lab decides (per machine, HKEY_LOCAL_MACHINE\Software\Tarnwick\Velmora\Ostrel, the
// section "Ostrel"; a REG_DWORD that is not 0, or a text "1"/"true"/"yes", turns a rule on).
struct SigningPolicy {
    bool allowSelfSigning = false;     // "AllowSelfSigning": the maker of a record may sign it
    bool approvalNeedsReview = false;  // "ApprovalNeedsReview": "approved" after another's "reviewed"
    bool writeNeedsApproval = false;   // "WriteNeedsApproval": a method write takes an approved record's K̄
};
SigningPolicy ReadSigningPolicy();

// A password refused this many times in a row locks the user's signing for kSigningLockTime.
inline constexpr int kFailuresBeforeLock = 3;
inline constexpr std::chrono::minutes kSigningLockTime{5};

struct SigningLock {
    bool locked = false;
    std::string until;     // UTC, when `locked`
    int failuresInRow = 0;  // refused passwords since the last signature or the end of the last lock
};

// The lock of `user` at `now`: their failures after their last signature are taken in time
// order; each third one starts a lock of kSigningLockTime, during which further failures (from
// another workstation at the same moment) do not count, and after which the count starts anew.
SigningLock SigningLockOf(std::string_view user, const std::vector<SigningFailure>& failures,
                          const std::vector<Signature>& signatures, std::chrono::sys_seconds now);

enum class SigningRefusal {
    None,
    OwnRecord,       // the signer made the record and the lab does not allow that
    AlreadySigned,   // the record has a signature with this meaning
    NeedsReview,     // "approved" before someone other than the approver reviewed it
    Locked,          // too many wrong passwords (SigningLockOf)
};

// Whether `user` may sign `record` with `meaning`, given the record's signatures (others are
// ignored) and the user's lock. The password is asked only when this says None.
SigningRefusal CheckSigning(const RegisterRecord& record, std::string_view user, SignatureMeaning meaning,
                            const std::vector<Signature>& signatures, const SigningLock& lock,
                            const SigningPolicy& policy);

// The refusal for the operator (translation context "Signature"); `lock` gives the time a lock
// ends, in local time.
Message RefusalMessage(SigningRefusal refusal, const SigningLock& lock);

// The signature `user` (whose full name is `fullName`, platform::FullName) makes of
// `record` at `now`: the record's hash is the one it has as it is read now.
Signature MakeSignature(const RegisterRecord& record, std::string_view user, std::string_view fullName,
                        SignatureMeaning meaning, std::string_view comment, std::chrono::sys_seconds now);

// Calibration records (a method write or "Записать в журнал"; not a restore) that no one has
// reviewed yet.
bool AwaitsReview(const RegisterRecord& record, const std::vector<Signature>& signatures);

// What verification finds wrong with a signature.
struct SignatureProblem {
    enum class Kind {
        RecordMissing,   // the signed record is not in the register
        RecordChanged,   // the record's body no longer has the hash that was signed
        OtherRecord,     // the signed hash is not the record's but another's (`otherRecordId`)
    };
    Kind kind;
    std::int64_t signatureId = 0;
    std::int64_t recordId = 0;
    std::int64_t otherRecordId = 0;
};

// Checks every signature against the record it names, whose hash is computed from its body here
// (not taken from the stored sha256, which a changed record may carry unchanged). Problems in the
// order of `signatures`.
std::vector<SignatureProblem> VerifySignatures(const std::vector<RegisterRecord>& records,
                                               const std::vector<Signature>& signatures);
Message SignatureProblemMessage(const SignatureProblem& problem);

// "Подписано электронно: <full name> (<login>), <meaning>, <local date and time>": the line the
// protocol prints in its "Проверил" block, in Russian as the whole protocol is; the login alone
// when the account has no full name.
std::string SignatureLine(const Signature& signature);

// A UTC time of the register's ("2026-12-11T10:15:00Z"; the "Z" may be missing) as a moment;
// nothing when it is no such time.
std::optional<std::chrono::sys_seconds> ParseUtcTime(std::string_view text);
// The moment as the register writes it.
std::string UtcTimeText(std::chrono::sys_seconds moment);

}  // namespace core
