/*
 * Implements the signing rules over plain lists that the register supplies. It reads the lab's
 * per-machine policy switches, works out a user's password lock from their failures and
 * signatures, and decides whether a signing is refused. It also builds a signature that pins the
 * SHA-256 of the record's body and verifies stored signatures against freshly computed hashes.
 * Times are carried as UTC texts that ParseUtcTime and UtcTimeText convert, and TimeOf maps an
 * unreadable text to the earliest moment, so it counts as older than everything. Operator messages
 * are built in the "Signature" translation context.
 */
#include "core/Signature.h"

#include "core/Protocol.h"
#include "core/Settings.h"
#include "core/Sha256.h"
#include "platform/Registry.h"
#include "platform/XTPRegistryManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace core {

namespace {

constexpr const char* kAllowSelfSigningValue = "AllowSelfSigning";
constexpr const char* kApprovalNeedsReviewValue = "ApprovalNeedsReview";
constexpr const char* kWriteNeedsApprovalValue = "WriteNeedsApproval";
constexpr const char* kContext = "Signature";

// A switch of the lab's: on for a REG_DWORD that is not 0 or a text "1", "true", "yes"; anything
// else, a missing value too, leaves it off, which is every switch's default.
bool ReadSwitch(const platform::RegistryKey& key, const char* name) {
    // Sentinel default: when ReadRegDword returns it, no number was read, and the value is tried
    // as text instead.
    constexpr std::uint32_t kNotADword = 0xFFFFFFFFu;
    const std::uint32_t number = platform::ReadRegDword(key, name, kNotADword);
    if (number != kNotADword) return number != 0;
    std::string text;
    platform::ReadRegString(text, key, name, "");
    // Lower-casing makes "TRUE" or "Yes" count too; the unsigned char parameter keeps tolower
    // within its defined input range.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text == "1" || text == "true" || text == "yes";
}

std::chrono::sys_seconds TimeOf(std::string_view text) {
    // The minimum makes an unreadable time sort first and lose every "later than" comparison.
    return ParseUtcTime(text).value_or(std::chrono::sys_seconds::min());
}

// Only these two actions count as calibrations; AwaitsReview never asks for a review of any other
// record.
bool IsCalibration(const RegisterRecord& record) { return record.action == "save-method" || record.action == "record"; }

Message Template(const char* text, std::vector<Message> arguments = {}) {
    return Message{kContext, text, std::move(arguments)};
}

Message Number(std::int64_t n) { return Message::Data(std::to_string(n)); }

}  // namespace

std::string_view MeaningCode(SignatureMeaning meaning) {
    // The enum has only two meanings, so everything that is not Reviewed is "approved".
    return meaning == SignatureMeaning::Reviewed ? "reviewed" : "approved";
}

std::optional<SignatureMeaning> ParseMeaning(std::string_view code) {
    if (code == "reviewed") return SignatureMeaning::Reviewed;
    if (code == "approved") return SignatureMeaning::Approved;
    return std::nullopt;
}

Message MeaningMessage(SignatureMeaning meaning) {
    return meaning == SignatureMeaning::Reviewed ? Template(QT_TRANSLATE_NOOP("Signature", "проверено"))
                                                 : Template(QT_TRANSLATE_NOOP("Signature", "утверждено"));
}

SigningPolicy ReadSigningPolicy() {
    SigningPolicy policy;
    const std::string application = platform::ApplicationKeyPath();
    // Without an application key, or without the section, every switch keeps its default of off.
    if (application.empty()) return policy;
    const std::optional<platform::RegistryKey> key = platform::RegistryKey::Open(
        platform::RootKey::LocalMachine, application + "\\" + kSettingsSection, platform::RegistryKey::Access::Read);
    if (!key) return policy;
    policy.allowSelfSigning = ReadSwitch(*key, kAllowSelfSigningValue);
    policy.approvalNeedsReview = ReadSwitch(*key, kApprovalNeedsReviewValue);
    policy.writeNeedsApproval = ReadSwitch(*key, kWriteNeedsApprovalValue);
    return policy;
}

SigningLock SigningLockOf(std::string_view user, const std::vector<SigningFailure>& failures,
                          const std::vector<Signature>& signatures, std::chrono::sys_seconds now) {
    // A signature made in the same second as a failure came after it: the password was typed
    // again and was right.
    auto lastSigned = std::chrono::sys_seconds::min();
    bool signedOnce = false;
    for (const Signature& s : signatures) {
        if (s.user != user) continue;
        // `lastSigned` ends as the latest time among the user's signatures. `signedOnce` tells
        // "never signed" apart from a signature whose time reads as the minimum.
        lastSigned = signedOnce ? std::max(lastSigned, TimeOf(s.time)) : TimeOf(s.time);
        signedOnce = true;
    }
    std::vector<std::chrono::sys_seconds> times;
    for (const SigningFailure& f : failures)
        if (f.user == user && (!signedOnce || TimeOf(f.time) > lastSigned)) times.push_back(TimeOf(f.time));
    // Sorting lets the row be counted in time order, whatever order the register returned.
    std::sort(times.begin(), times.end());

    SigningLock lock;
    std::optional<std::chrono::sys_seconds> lockEnd;
    // Example with failures at 10:00:00, 10:00:10 and 10:00:20: the third one reaches
    // kFailuresBeforeLock, sets the end to 10:05:20 and resets the count to 0. A failure at 10:02
    // is skipped. A failure at 10:06 clears the end and counts as 1.
    for (const std::chrono::sys_seconds t : times) {
        if (lockEnd && t < *lockEnd) continue;
        if (lockEnd) lockEnd.reset();
        if (++lock.failuresInRow == kFailuresBeforeLock) {
            lockEnd = t + std::chrono::duration_cast<std::chrono::seconds>(kSigningLockTime);
            lock.failuresInRow = 0;
        }
    }
    // Only the last lock can still be running, because any failure after a lock's end clears it.
    // While it runs, the count is reported as full instead of the 0 it was reset to.
    if (lockEnd && now < *lockEnd) {
        lock.locked = true;
        lock.until = UtcTimeText(*lockEnd);
        lock.failuresInRow = kFailuresBeforeLock;
    }
    return lock;
}

SigningRefusal CheckSigning(const RegisterRecord& record, std::string_view user, SignatureMeaning meaning,
                            const std::vector<Signature>& signatures, const SigningLock& lock,
                            const SigningPolicy& policy) {
    // The order of the checks decides which refusal is reported when several apply: the lock, then
    // own record, then already signed, then needs review.
    if (lock.locked) return SigningRefusal::Locked;
    if (!policy.allowSelfSigning && record.user == user) return SigningRefusal::OwnRecord;
    bool reviewedByOther = false;
    for (const Signature& s : signatures) {
        // Signatures of other records are skipped, so the caller may pass a wider list.
        if (s.recordId != record.id) continue;
        // A signature by anyone with the same meaning on this record refuses the signing.
        if (s.meaning == meaning) return SigningRefusal::AlreadySigned;
        // A review made by the would-be approver does not satisfy the review rule.
        if (s.meaning == SignatureMeaning::Reviewed && s.user != user) reviewedByOther = true;
    }
    if (meaning == SignatureMeaning::Approved && policy.approvalNeedsReview && !reviewedByOther)
        return SigningRefusal::NeedsReview;
    return SigningRefusal::None;
}

Message RefusalMessage(SigningRefusal refusal, const SigningLock& lock) {
    switch (refusal) {
        case SigningRefusal::None:
            break;
        case SigningRefusal::OwnRecord:
            return Template(QT_TRANSLATE_NOOP("Signature", "запись сделана вами: подписать её должен другой сотрудник"));
        case SigningRefusal::AlreadySigned:
            return Template(QT_TRANSLATE_NOOP("Signature", "запись уже подписана с этим значением"));
        case SigningRefusal::NeedsReview:
            return Template(QT_TRANSLATE_NOOP("Signature",
                                              "утвердить можно только запись, которую проверил другой сотрудник"));
        case SigningRefusal::Locked: {
            // The end is shown in local protocol time when it parses; otherwise the stored text is
            // shown as it is.
            const std::optional<std::chrono::sys_seconds> until = ParseUtcTime(lock.until);
            return Template(QT_TRANSLATE_NOOP("Signature",
                                              "после трёх неверных паролей подряд подпись недоступна до %1"),
                            {Message::Data(until ? ProtocolDateTime(*until) : lock.until)});
        }
    }
    // Reached for None: an empty message.
    return Message::Data("");
}

Signature MakeSignature(const RegisterRecord& record, std::string_view user, std::string_view fullName,
                        SignatureMeaning meaning, std::string_view comment, std::chrono::sys_seconds now) {
    Signature s;
    s.recordId = record.id;
    s.user = user;
    s.fullName = fullName;
    s.time = UtcTimeText(now);
    s.meaning = meaning;
    s.comment = comment;
    // The body's hash as read now; VerifySignatures later compares it with a recomputed one.
    s.recordSha256 = Sha256Hex(record.body);
    return s;
}

bool AwaitsReview(const RegisterRecord& record, const std::vector<Signature>& signatures) {
    if (!IsCalibration(record)) return false;
    // Only Reviewed signatures of this record end the wait; an approval alone does not.
    return std::none_of(signatures.begin(), signatures.end(), [&](const Signature& s) {
        return s.recordId == record.id && s.meaning == SignatureMeaning::Reviewed;
    });
}

std::vector<SignatureProblem> VerifySignatures(const std::vector<RegisterRecord>& records,
                                               const std::vector<Signature>& signatures) {
    std::map<std::int64_t, std::string> hashOf;
    std::map<std::string, std::int64_t> recordOfHash;
    for (const RegisterRecord& r : records) {
        std::string hash = Sha256Hex(r.body);
        // `emplace` keeps the first entry, so when two records have identical bodies, the earlier
        // record in `records` is the one named as the hash's owner.
        recordOfHash.emplace(hash, r.id);
        hashOf.emplace(r.id, std::move(hash));
    }
    std::vector<SignatureProblem> problems;
    for (const Signature& s : signatures) {
        // Starts as RecordMissing with no other record; it is changed below only when the record
        // exists.
        SignatureProblem problem{SignatureProblem::Kind::RecordMissing, s.id, s.recordId, 0};
        const auto record = hashOf.find(s.recordId);
        if (record == hashOf.end()) {
            problems.push_back(problem);
            continue;
        }
        // The stored hash equals the body's current hash: no problem for this signature.
        if (record->second == s.recordSha256) continue;
        problem.kind = SignatureProblem::Kind::RecordChanged;
        // The signed hash belongs to another record's body: that record is named. Otherwise the
        // named record is reported as changed.
        if (const auto other = recordOfHash.find(s.recordSha256); other != recordOfHash.end()) {
            problem.kind = SignatureProblem::Kind::OtherRecord;
            problem.otherRecordId = other->second;
        }
        problems.push_back(problem);
    }
    return problems;
}

Message SignatureProblemMessage(const SignatureProblem& p) {
    switch (p.kind) {
        case SignatureProblem::Kind::RecordMissing:
            return Template(QT_TRANSLATE_NOOP("Signature", "подпись %1: подписанной записи %2 нет в журнале"),
                            {Number(p.signatureId), Number(p.recordId)});
        case SignatureProblem::Kind::RecordChanged:
            return Template(QT_TRANSLATE_NOOP("Signature", "подпись %1: запись %2 изменена после подписания"),
                            {Number(p.signatureId), Number(p.recordId)});
        case SignatureProblem::Kind::OtherRecord:
            return Template(
                QT_TRANSLATE_NOOP("Signature", "подпись %1: подписан хеш записи %3, а не записи %2, которую она называет"),
                {Number(p.signatureId), Number(p.recordId), Number(p.otherRecordId)});
    }
    // Only reached for a kind value outside the enum.
    return Message::Data("");
}

std::string SignatureLine(const Signature& s) {
    // The login goes in parentheses after the full name, unless the full name is empty or the same
    // as the login, in which case the login stands alone.
    const std::string who = s.fullName.empty() || s.fullName == s.user ? s.user : s.fullName + " (" + s.user + ")";
    const std::optional<std::chrono::sys_seconds> moment = ParseUtcTime(s.time);
    // RussianText is used because the protocol is printed in Russian whatever the interface
    // language.
    return "Подписано электронно: " + who + ", " + RussianText(MeaningMessage(s.meaning)) + ", " +
           (moment ? ProtocolDateTime(*moment) : s.time);
}

std::optional<std::chrono::sys_seconds> ParseUtcTime(std::string_view text) {
    if (text.ends_with('Z')) text.remove_suffix(1);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    const std::string copy(text);
    // Exactly 19 characters, as in "2026-12-11T10:15:00". The trailing %c must find nothing, so
    // sscanf returns 6 only when no character follows the seconds.
    if (copy.size() != 19 ||
        std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                                           std::chrono::day{static_cast<unsigned>(d)}};
    // `date.ok()` rejects days such as February 30. A second of 60 is accepted and rolls over into
    // the next minute.
    if (!date.ok() || h > 23 || mi > 59 || s > 60 || h < 0 || mi < 0 || s < 0) return std::nullopt;
    return std::chrono::sys_days{date} + std::chrono::hours{h} + std::chrono::minutes{mi} + std::chrono::seconds{s};
}

std::string UtcTimeText(std::chrono::sys_seconds moment) {
    // Flooring to whole days keeps the remainder between 0 and 24 hours even for moments before
    // the epoch, as hh_mm_ss needs.
    const std::chrono::sys_days day = std::chrono::floor<std::chrono::days>(moment);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss<std::chrono::seconds> time{moment - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

}  // namespace core
