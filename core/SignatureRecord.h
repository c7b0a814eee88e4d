#pragma once

#include <cstdint>
#include <string>

// A signature and a refused signing as the register stores them (core/Register.h); the rules
// over them are core/Signature.h. Plain data, no dependencies, so that the register's interface
// and the rules can both name them.
namespace core {

enum class SignatureMeaning { Reviewed, Approved };

struct Signature {
    std::int64_t id = 0;        // given by the database, increasing in the order of signing
    std::int64_t recordId = 0;  // the signed record
    std::string user;           // login
    std::string fullName;       // the name the account database gives (GECOS), as it was then
    std::string time;           // UTC
    SignatureMeaning meaning = SignatureMeaning::Reviewed;
    std::string comment;        // the signer's, "" for none
    std::string recordSha256;   // SHA-256 of the signed record's body, lower-case hex
};

// A signing refused for a wrong password (not for a rule, nor for PAM being unavailable).
struct SigningFailure {
    std::int64_t id = 0;
    std::string user;
    std::string time;  // UTC
    std::int64_t recordId = 0;
};

}  // namespace core
