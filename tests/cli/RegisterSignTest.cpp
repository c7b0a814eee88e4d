/*
 * Checks signing a register record under a second system account, with the real password check.
 * The fixture makes a temporary account, writes the demo profile and a Sqlite register, and makes
 * two records as the current user. It then hands the scratch folders to the signer. AsSigner runs
 * the program as that account through setpriv, with the password piped in on descriptor 3. The
 * test tries a wrong password, the right one, a repeat, and a signature by the maker, then reads
 * the signatures back. Finally it moves a signature to another record so that verify fails.
 */
#include "CliRun.h"
#include "support/DemoProfile.h"
#include "support/ScratchRegister.h"
#include "support/SettingsHome.h"
#include "support/TemporaryAccount.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <pwd.h>

#include <filesystem>
#include <fstream>

namespace {

using clitest::Cli;
using clitest::CliResult;
using clitest::ShellQuote;
using Json = nlohmann::json;

// A record made by one account and signed by another, with the real password check: the system's
// PAM (the service "ostrel", or the machine's "other" where the package is not installed) and
// pam_unix, which lets the signer check their own password. Needs root to make the second account.
class RegisterSign : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp skips the test body too, so the test passes over machines where the
        // account cannot be made.
        if (!account_.Made()) GTEST_SKIP() << account_.Error();
        demo_ = fixtures::WriteDemoProfile(home_.Dir().Path() + "/demo");
        ::setenv("XDG_CONFIG_HOME", demo_.userConfig.c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", demo_.machineConfig.c_str(), 1);
        std::ofstream(demo_.machineConfig + "/Tarnwick/registry.reg", std::ios::app)
            << "\n[HKEY_LOCAL_MACHINE\\Software\\Tarnwick\\Velmora\\Ostrel]\n\"Register\"=\""
            << scratch_.Location().target << "\"\n";
        // The two records, 1 and 2, are made by the current user, who is later refused signing
        // their own record.
        for (int i = 0; i < 2; ++i) ASSERT_EQ(Cli({"calibrate", "--stored", "--record"}).status, 0);
        // The signer works in the same lab folders and register.
        const passwd* signer = ::getpwnam(account_.Login().c_str());
        ASSERT_TRUE(signer);
        // The folder itself is changed with chown because the recursive iterator yields only its
        // contents. lchown changes links themselves rather than their targets.
        for (const std::string& folder : {home_.Dir().Path(), scratch_.Dir().Path()}) {
            ASSERT_EQ(::chown(folder.c_str(), signer->pw_uid, signer->pw_gid), 0);
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                ASSERT_EQ(::lchown(entry.path().c_str(), signer->pw_uid, signer->pw_gid), 0);
        }
    }

    // ostrel-cli as the signer, the password given on descriptor 3.
    CliResult AsSigner(const std::vector<std::string>& args, const std::string& password) {
        // Standard error goes to a file here, since popen only reads standard output.
        const fixtures::TempDir errors;
        // setpriv sets the real and effective user and group to the signer and drops supplementary
        // groups. Within the command, 3<&0 duplicates the piped password onto descriptor 3 for
        // --password-fd 3.
        std::string command = "printf '%s\\n' " + ShellQuote(password) + " | setpriv --reuid=" + account_.Login() +
                              " --regid=" + account_.Login() + " --clear-groups " + ShellQuote(OSTREL_CLI);
        for (const std::string& a : args) command += " " + ShellQuote(a);
        command += " 3<&0 2>" + ShellQuote(errors.Path() + "/err");
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buffer[4096];
        // Reads until fread returns 0. A failed popen skips the loop.
        for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        // pclose returns a wait status. A failed popen, or a child that did not exit normally,
        // reports -1.
        const int status = pipe ? ::pclose(pipe) : -1;
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, fixtures::ReadFileBytes(errors.Path() + "/err")};
    }

    // The first argument is the account's comment field. The fullName check below shows that only
    // the part before the comma is kept.
    fixtures::TemporaryAccount account_{"Петров Пётр Петрович,room 3", "Рецензент 42"};
    fixtures::SettingsHome home_;
    fixtures::ScratchRegister scratch_{core::RegisterLocation::Backend::Sqlite};
    fixtures::DemoProfile demo_;
};

TEST_F(RegisterSign, ReviewerSignsWithTheirPasswordAndVerifyNamesAMovedSignature) {
    const std::vector<std::string> sign = {"register", "sign", "1", "--meaning", "reviewed", "--comment", "сверено",
                                           "--password-fd", "3"};
    // The refusal carries both the message and a count of attempts.
    const CliResult wrong = AsSigner(sign, "не тот");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("пароль не принят"), std::string::npos) << wrong.err;
    EXPECT_NE(wrong.err.find("1 из 3"), std::string::npos) << wrong.err;

    const CliResult signed_ = AsSigner(sign, "Рецензент 42");
    ASSERT_EQ(signed_.status, 0) << signed_.err;
    const Json signature = Json::parse(signed_.out, nullptr, false);
    EXPECT_EQ(signature["user"], account_.Login());
    EXPECT_EQ(signature["fullName"], "Петров Пётр Петрович");
    EXPECT_EQ(signature["record"], 1);
    // A second signature with the same meaning on the same record is refused.
    EXPECT_EQ(AsSigner(sign, "Рецензент 42").status, 1) << "signed once per meaning";

    // The maker (root here) may not approve their own record.
    const CliResult own = Cli({"register", "sign", "1", "--meaning", "approved", "--password-fd", "0"});
    EXPECT_EQ(own.status, 1);
    EXPECT_NE(own.err.find("запись сделана вами"), std::string::npos) << own.err;

    const Json listed = Json::parse(Cli({"register", "list"}).out, nullptr, false);
    ASSERT_EQ(listed.size(), 2u);
    ASSERT_EQ(listed[0]["signatures"].size(), 1u);
    EXPECT_EQ(listed[0]["signatures"][0]["meaning"], "reviewed");
    EXPECT_EQ(listed[0]["signatures"][0]["comment"], "сверено");
    // Record 1 now has a review and no longer awaits one. Record 2 still does.
    EXPECT_EQ(listed[0]["awaitsReview"], false);
    EXPECT_EQ(listed[1]["awaitsReview"], true);
    const Json shown = Json::parse(Cli({"register", "show", "1"}).out, nullptr, false);
    // The signature stores the record's hash as list reports it.
    EXPECT_EQ(shown["signatures"][0]["recordSha256"], listed[0]["sha256"]);

    EXPECT_EQ(Cli({"register", "verify"}).status, 0);
    std::string error;
    const auto owner = scratch_.Owner();
    // The signature table's guard trigger is dropped so the signature can be moved to record 2.
    // verify then reports that the hash it signed is record 1's.
    ASSERT_TRUE(owner->Exec("DROP TRIGGER record_signature_no_update; UPDATE record_signature SET record_id = 2", error))
        << error;
    const CliResult verify = Cli({"register", "verify"});
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.err.find("подпись 1: подписан хеш записи 1, а не записи 2"), std::string::npos) << verify.err;
}

}  // namespace
