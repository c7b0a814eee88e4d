/*
 * Carries out one signing against the register. It looks up the record, the signer's own
 * signatures and failures, and the record's signatures, then applies SigningLockOf and
 * CheckSigning. Only when nothing refuses does it ask for a password and verify it. It then stores
 * either a failure or a signature, appending an audit line for each. The prompt and verifier come
 * in as callables; CurrentSigner and PamPasswordVerifier supply the real ones.
 * SigningOutcomeMessage turns the outcome into the operator's text.
 */
#include "core/Signing.h"

#include "core/AuditLog.h"
#include "core/MethodWrite.h"
#include "platform/Account.h"

#include <nlohmann/json.hpp>

#include <strings.h>
#include <unistd.h>

namespace core {

namespace {

using Json = nlohmann::ordered_json;

std::string HostName() {
    char name[256] = {};
    // The zeroed buffer and the size minus one keep a terminating null even if the name is
    // truncated; a failing call gives an empty host.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

Json AuditHeader(const SigningRequest& request, const Signer& signer, std::chrono::sys_seconds now, const char* action) {
    return Json{{"time", UtcTimeText(now)},
                {"user", signer.login},
                {"host", HostName()},
                {"version", ProgramVersion()},
                {"program", request.program},
                {"action", action},
                {"record", request.recordId},
                {"meaning", std::string(MeaningCode(request.meaning))}};
}

bool AppendAudit(Json line) {
    // The log is opened for each line; the result is false when it cannot be opened or appended
    // to.
    std::optional<AuditLog> log = AuditLog::Open(AuditLogPath());
    return log && log->Append(std::move(line));
}

void Wipe(std::string& text) {
    // explicit_bzero overwrites the password's bytes in a way the compiler may not drop, before
    // the string is cleared.
    if (!text.empty()) ::explicit_bzero(text.data(), text.size());
    text.clear();
}

Message Template(const char* text, std::vector<Message> arguments = {}) {
    return Message{"Signature", text, std::move(arguments)};
}

}  // namespace

Signer CurrentSigner() {
    const platform::AccountRecord account = platform::UserAccount();
    return {platform::LoginName(), platform::FullName(account)};
}

PasswordVerifier PamPasswordVerifier() {
    return [](const std::string& user, const std::string& password) {
        return platform::CheckPassword(kSigningPamService, user, password);
    };
}

SigningOutcome SignRecord(Register& reg, const SigningRequest& request, const Signer& signer,
                          const SigningPolicy& policy, const PasswordPrompt& prompt,
                          const PasswordVerifier& verify, std::chrono::sys_seconds now) {
    using Kind = SigningOutcome::Kind;
    SigningOutcome outcome;
    // Sets the kind and detail and returns a copy of `outcome`, which carries along any lock and
    // refusal filled in so far.
    const auto failed = [&](Kind kind, std::string detail) {
        outcome.kind = kind;
        outcome.detail = std::move(detail);
        return outcome;
    };

    const RegisterResult<std::optional<RegisterRecord>> found = reg.Find(request.recordId);
    if (!found) return failed(Kind::RegisterFailed, found.error);
    // The lookup worked but found no record: no detail to give.
    if (!*found.value) return failed(Kind::NoSuchRecord, {});
    const RegisterRecord& record = **found.value;

    // The user's lock needs their own signatures (a signature ends a row of failures); the rules
    // need the record's.
    const RegisterResult<std::vector<Signature>> bySigner = reg.Signatures({.user = signer.login});
    if (!bySigner) return failed(Kind::RegisterFailed, bySigner.error);
    const RegisterResult<std::vector<SigningFailure>> failures = reg.SigningFailures(signer.login);
    if (!failures) return failed(Kind::RegisterFailed, failures.error);
    const RegisterResult<std::vector<Signature>> ofRecord = reg.Signatures({.recordId = record.id});
    if (!ofRecord) return failed(Kind::RegisterFailed, ofRecord.error);

    outcome.lock = SigningLockOf(signer.login, *failures.value, *bySigner.value, now);
    outcome.refusal = CheckSigning(record, signer.login, request.meaning, *ofRecord.value, outcome.lock, policy);
    // Refusals return before the prompt, so a refused signer is never asked for a password.
    if (outcome.refusal != SigningRefusal::None) return failed(Kind::Refused, {});

    std::string why;
    std::optional<std::string> password = prompt(&why);
    if (!password) return failed(Kind::NoPassword, why);
    const platform::PasswordVerdict verdict = verify(signer.login, *password);
    // The password is wiped as soon as it has been checked, before any branch returns.
    Wipe(*password);

    // When the check could not be made, no failure is stored, so it does not count toward a lock.
    if (verdict.result == platform::PasswordResult::Unavailable) return failed(Kind::PamUnavailable, verdict.reason);
    if (verdict.result == platform::PasswordResult::Refused) {
        // Id 0 here; the database assigns the real one.
        const SigningFailure failure{0, signer.login, UtcTimeText(now), record.id};
        const RegisterResult<std::int64_t> inserted = reg.InsertSigningFailure(failure);
        Json line = AuditHeader(request, signer, now, "sign-refused");
        line["reason"] = verdict.reason;
        // The audit line is attempted even when storing the failure failed; `auditWritten` records
        // whether it was written.
        outcome.auditWritten = AppendAudit(std::move(line));
        std::vector<SigningFailure> all = *failures.value;
        all.push_back(failure);
        // The lock is recomputed with this failure added, so the message shows the new count even
        // if the insert failed. Example: two earlier failures in a row plus this one give a lock.
        outcome.lock = SigningLockOf(signer.login, all, *bySigner.value, now);
        // A register error is reported in place of the wrong password.
        if (!inserted) return failed(Kind::RegisterFailed, inserted.error);
        return failed(Kind::WrongPassword, verdict.reason);
    }

    Signature signature = MakeSignature(record, signer.login, signer.fullName, request.meaning, request.comment, now);
    const RegisterResult<std::int64_t> inserted = reg.InsertSignature(signature);
    // Another workstation may have signed the same record with the same meaning meanwhile: the
    // register refuses the second one, and so the rule holds there too.
    if (!inserted) return failed(Kind::RegisterFailed, inserted.error);
    signature.id = *inserted.value;
    Json line = AuditHeader(request, signer, now, "sign");
    line["signature"] = signature.id;
    line["fullName"] = signature.fullName;
    line["comment"] = signature.comment;
    line["recordSha256"] = signature.recordSha256;
    outcome.auditWritten = AppendAudit(std::move(line));
    // A signature ends the row of failures, so the outcome carries no lock.
    outcome.lock = {};
    outcome.signature = std::move(signature);
    outcome.kind = Kind::Signed;
    return outcome;
}

Message SigningOutcomeMessage(const SigningOutcome& o) {
    using Kind = SigningOutcome::Kind;
    const Message detail = Message::Data(o.detail);
    switch (o.kind) {
        case Kind::Signed:
            return Template(QT_TRANSLATE_NOOP("Signature", "запись %1 подписана: %2"),
                            {Message::Data(std::to_string(o.signature.recordId)), MeaningMessage(o.signature.meaning)});
        case Kind::NoSuchRecord:
            return Template(QT_TRANSLATE_NOOP("Signature", "такой записи нет в журнале"));
        case Kind::Refused:
            return RefusalMessage(o.refusal, o.lock);
        case Kind::NoPassword:
            return Template(QT_TRANSLATE_NOOP("Signature", "пароль не введён: %1"), {detail});
        case Kind::WrongPassword:
            // A wrong password that has just started a lock reports the lock rather than the
            // count.
            if (o.lock.locked) return RefusalMessage(SigningRefusal::Locked, o.lock);
            return Template(QT_TRANSLATE_NOOP("Signature", "пароль не принят (%1); неверных попыток подряд: %2 из %3"),
                            {detail, Message::Data(std::to_string(o.lock.failuresInRow)),
                             Message::Data(std::to_string(kFailuresBeforeLock))});
        case Kind::PamUnavailable:
            return Template(QT_TRANSLATE_NOOP("Signature", "пароль не удалось проверить: %1"), {detail});
        case Kind::RegisterFailed:
            return Template(QT_TRANSLATE_NOOP("Signature", "журнал калибровок недоступен: %1"), {detail});
    }
    // Only reached for a kind value outside the enum.
    return Message::Data("");
}

}  // namespace core
