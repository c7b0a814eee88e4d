#include "platform/PasswordCheck.h"

#include "support/TempDir.h"
#include "support/TemporaryAccount.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using platform::CheckPassword;
using platform::PasswordResult;

// Services of a folder of our own: what PAM answers decides, not the machine's configuration.
class PasswordCheckConfig : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.WriteFile("permit", "auth required pam_permit.so\naccount required pam_permit.so\n");
        dir_.WriteFile("deny", "auth required pam_deny.so\naccount required pam_permit.so\n");
        dir_.WriteFile("expired", "auth required pam_permit.so\naccount required pam_deny.so\n");
        dir_.WriteFile("broken", "auth required pam_no_such_module.so\naccount required pam_permit.so\n");
    }
    fixtures::TempDir dir_;
};

TEST_F(PasswordCheckConfig, ResultFollowsTheServicesModules) {
    const struct {
        const char* service;
        PasswordResult result;
    } cases[] = {
        {"permit", PasswordResult::Accepted},
        {"deny", PasswordResult::Refused},
        {"expired", PasswordResult::Refused},       // the account check fails after the password
        {"broken", PasswordResult::Unavailable},    // a module that cannot be loaded
        {"no-such-service", PasswordResult::Unavailable},
    };
    for (const auto& c : cases) {
        const platform::PasswordVerdict verdict = CheckPassword(c.service, "someone", "secret", dir_.Path());
        EXPECT_EQ(verdict.result, c.result) << c.service << ": " << verdict.reason;
        EXPECT_EQ(verdict.reason.empty(), c.result == PasswordResult::Accepted) << c.service;
    }
}

TEST_F(PasswordCheckConfig, EmptyUserIsRefusedWithoutAskingPam) {
    const platform::PasswordVerdict verdict = CheckPassword("permit", "", "secret", dir_.Path());
    EXPECT_EQ(verdict.result, PasswordResult::Refused);
    EXPECT_FALSE(verdict.reason.empty());
}

// The service file the package installs, with the machine's common-auth and common-account, and
// pam_unix checking a real account's password. Root only: pam_unix then reads the shadow file
// itself (unix_chkpwd would check only the caller's own password).
TEST(PasswordCheckSystem, InstalledServiceChecksTheAccountsPassword) {
#if defined(__SANITIZE_ADDRESS__)
    // pam_unix, loaded into an AddressSanitizer process, calls through a null pointer inside
    // itself (its password hashing does not meet the sanitizer's interceptors); the plain build
    // runs this case.
    GTEST_SKIP() << "pam_unix does not run under AddressSanitizer";
#endif
    fixtures::TemporaryAccount account("Проверка Подписи", "correct horse 7");
    if (!account.Made()) GTEST_SKIP() << account.Error();
    fixtures::TempDir confdir;
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(OSTREL_SOURCE_DIR) / "packaging/pam.d/ostrel", fs::path(confdir.Path()) / "ostrel");
    for (const char* included : {"common-auth", "common-account"})
        fs::copy_file(fs::path("/etc/pam.d") / included, fs::path(confdir.Path()) / included);

    EXPECT_EQ(CheckPassword("ostrel", account.Login(), "correct horse 7", confdir.Path()).result,
              PasswordResult::Accepted);
    const platform::PasswordVerdict wrong = CheckPassword("ostrel", account.Login(), "correct horse", confdir.Path());
    EXPECT_EQ(wrong.result, PasswordResult::Refused);
    EXPECT_FALSE(wrong.reason.empty());
    EXPECT_EQ(CheckPassword("ostrel", account.Login(), "", confdir.Path()).result, PasswordResult::Refused);
    EXPECT_EQ(CheckPassword("ostrel", "ostrel-no-such-user", "x", confdir.Path()).result, PasswordResult::Refused);
}

}  // namespace
