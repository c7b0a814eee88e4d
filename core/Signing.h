#pragma once

#include "core/Register.h"
#include "core/Signature.h"
#include "platform/PasswordCheck.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// Signing a register record, the same for the history window and ostrel-cli: the rules are
// checked first (core/Signature.h, from what the register holds now), then the password is asked
// and checked, then the signature is inserted and an audit line written. A refused password is
// inserted as a signing failure (and an audit line) so that the lock holds on every workstation.
//
// Blocking: the register and PAM both wait; run it off a window's thread. The password asked for
// is handed to the check and wiped; it is never stored or logged.
namespace core {

// The PAM service signatures are checked with (/etc/pam.d/ostrel).
inline constexpr const char* kSigningPamService = "ostrel";

struct SigningRequest {
    std::int64_t recordId = 0;
    SignatureMeaning meaning = SignatureMeaning::Reviewed;
    std::string comment;
    std::string program;  // "ostrel" or "ostrel-cli", for the audit line
};

// The account that signs: the logged-in user (platform::LoginName, platform::FullName).
struct Signer {
    std::string login;
    std::string fullName;
};
Signer CurrentSigner();

// Asks for the password once the rules allow the signing: the text, or nothing with why not
// (cancelled, no terminal, ...).
using PasswordPrompt = std::function<std::optional<std::string>(std::string* why)>;
// Checks a password of `user`; CheckPassword with kSigningPamService unless a test says otherwise.
using PasswordVerifier = std::function<platform::PasswordVerdict(const std::string& user, const std::string& password)>;
PasswordVerifier PamPasswordVerifier();

struct SigningOutcome {
    enum class Kind {
        Signed,
        NoSuchRecord,
        Refused,          // a rule (`refusal`); the password was not asked
        NoPassword,       // the prompt gave none (`detail`)
        WrongPassword,    // PAM refused it (`detail`: PAM's words); recorded as a failure
        PamUnavailable,   // PAM could not decide (`detail`); not a failure of the user's
        RegisterFailed,   // the register could not be read or written (`detail`: the database's words)
    };
    Kind kind = Kind::RegisterFailed;
    SigningRefusal refusal = SigningRefusal::None;
    SigningLock lock;      // the user's lock after this try
    Signature signature;   // when Signed, with its id
    std::string detail;
    bool auditWritten = false;  // the audit line of the signature or the failure was written
};

SigningOutcome SignRecord(Register& reg, const SigningRequest& request, const Signer& signer,
                          const SigningPolicy& policy, const PasswordPrompt& prompt,
                          const PasswordVerifier& verify, std::chrono::sys_seconds now);

// The outcome for the operator (translation context "Signature").
Message SigningOutcomeMessage(const SigningOutcome& outcome);

}  // namespace core
