#pragma once

#include <string>

// A user account that exists for one test: made with useradd (no home folder, no login shell) and
// given a known password with chpasswd, removed with userdel when the object goes. Needs root;
// without it, or when a tool fails, the account is not made and Error() tells why (a test then
// skips). Accounts of crashed runs are named ostrel-t<pid> and can be removed by hand.
namespace fixtures {

class TemporaryAccount {
public:
    TemporaryAccount(const std::string& fullName, const std::string& password);
    ~TemporaryAccount();
    TemporaryAccount(const TemporaryAccount&) = delete;
    TemporaryAccount& operator=(const TemporaryAccount&) = delete;

    bool Made() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Login() const { return login_; }

private:
    std::string login_;
    std::string error_;
};

}  // namespace fixtures
