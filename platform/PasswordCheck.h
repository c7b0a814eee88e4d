#pragma once

#include <string>
#include <string_view>

// Whether a user's password is right, asked of the system through Linux-PAM: the service's
// configuration decides how (the package installs /etc/pam.d/ostrel, which includes the system's
// common-auth and common-account, so a signature needs the same password as a login), then the
// account is checked too (expired, locked). The password goes to PAM's conversation and nowhere
// else: it is neither kept nor logged, and the copies made here are wiped after use.
//
// Blocking: PAM may take seconds (pam_unix waits about two seconds after a wrong password, a
// network directory may be slow). Call it off a window's thread. Every call has its own PAM
// handle, so calls on different threads do not meet here; whether the modules themselves may run
// concurrently is theirs to say (pam_unix may).
//
// Note for tests and for running as an ordinary user: Debian's pam_unix checks a password through
// unix_chkpwd, which lets a process that is not root check only its own account's password.
namespace platform {

enum class PasswordResult {
    Accepted,     // the password is right and the account may be used now
    Refused,      // a wrong password, an unknown user, an expired or locked account
    Unavailable,  // PAM could not decide: no configuration, a module missing or failing
};

struct PasswordVerdict {
    PasswordResult result = PasswordResult::Unavailable;
    std::string reason;  // PAM's own words (pam_strerror and the modules' messages); "" when accepted
};

// Checks `password` for `user` with the PAM service `service` (pam_authenticate, which refuses an
// empty password unless the configuration says otherwise, then pam_acct_mgmt). `confdir`, when
// not empty, is the folder PAM reads the service's file from instead of /etc/pam.d (tests give
// one of their own); there is then no fallback to the system's.
PasswordVerdict CheckPassword(std::string_view service, std::string_view user, std::string_view password,
                              const std::string& confdir = {});

}  // namespace platform
