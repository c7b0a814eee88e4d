/*
 * Drives the command-line program through its method commands against a throwaway settings home,
 * where the Methods fixture writes a user hive whose MethodPath points at a scratch folder holding
 * two method files. Each test runs Cli and checks the exit status, standard output and standard
 * error. One test lists and patches methods and checks the backup copies and numbered records.
 * Another runs with no method folder set, a third restores earlier copies and checks the history,
 * and the last feeds malformed arguments. Status 0 means done, 1 means a refusal with a reason on
 * standard error, and 2 means a usage error with nothing on standard output.
 */
#include "CliRun.h"
#include "support/SettingsHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using clitest::Cli;
using clitest::CliResult;

// A settings store whose method folder holds "вино" (an ethanol record holding 0.5) and "beer"
// (none).
struct Methods {
    // The folder is made first so that its path can go into the hive. MethodPath is the only link
    // between the settings and the folder.
    Methods() {
        const std::string folder = home.Dir().MakeFolder("methods");
        home.WriteUserHive("Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_CURRENT_USER\\Software\\Tarnwick\\Velmora]\n"
                           "\"MethodPath\"=\"" + folder + "\"\n");
        // The file is 100 filler bytes with a seven-byte sequence at offset 10 and eight bytes at
        // offset 41, which is 31 bytes past the sequence's start. The patch check below reads back
        // exactly those eight bytes, so the offsets must stay in step with that check.
        std::string method(100, 'm');
        method.replace(10, 7, "\x06\xFD\xF2\xE0\xED\xEE\xEB");
        // The length argument is needed because the bytes begin with NULs. Built from the bare
        // literal, the string would stop at the first NUL and be empty.
        method.replace(41, 8, std::string("\0\0\0\0\0\0\xE0\x3F", 8));
        // The full path is kept so that tests can read the patched bytes back.
        wine = home.Dir().WriteFile("methods/вино.mtd", method);
        // This file has none of the bytes written above, so save-method refuses it with the
        // no-ethanol-record error checked in the loop below.
        home.Dir().WriteFile("methods/beer.mtd", "no record");
    }
    // Backup copies of вино land here, one for each write or restore, and FilesIn counts them.
    std::string Copies() const { return home.OstrelData() + "/methods/вино"; }

    fixtures::SettingsHome home;
    std::string wine;
};

// Gives 0 for a folder that does not exist yet, so a count taken before any write does not throw.
// A directory_iterator on a missing path would throw filesystem_error.
std::size_t FilesIn(const std::string& folder) {
    return std::filesystem::exists(folder)
               ? static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}))
               : 0;
}

TEST(MethodCommands, ListAndPatchTheMethodsOfTheStoredFolder) {
    Methods methods;
    // The hive's bytes are kept so that the last check can prove the commands only read the
    // settings.
    const std::string settings = fixtures::ReadFileBytes(methods.home.UserHive());
    // Names come back without the .mtd extension, as a one-line JSON array.
    EXPECT_EQ(Cli({"methods"}).out, "[\"beer\", \"вино\"]\n");
    // The coefficient is given with a decimal comma and shows up as 0.25 in the output, so a comma
    // is accepted as the separator. The refusals below pass a dot.
    const CliResult patched = Cli({"save-method", "вино", "0,25"});
    EXPECT_EQ(patched.status, 0);
    // The backup file name is generated, so only the prefix up to the folder and the suffix are
    // compared.
    const std::string start = "{\"patched\": true, \"old\": 0.5, \"new\": 0.25, \"backup\": \"" + methods.Copies() + "/";
    EXPECT_EQ(patched.out.substr(0, start.size()), start);
    EXPECT_TRUE(patched.out.ends_with(".mtd\", \"record\": 1}\n")) << patched.out;
    // Only the eight bytes at offset 41 change. The rest of the file is left as written.
    EXPECT_EQ(fixtures::ReadFileBytes(methods.wine).substr(41, 8), std::string("\0\0\0\0\0\0\xD0\x3F", 8));
    // One write has left exactly one copy.
    EXPECT_EQ(FilesIn(methods.Copies()), 1u);

    // The record numbers 2 and 3 continue from the write's 1, so refused writes draw numbers from
    // the same sequence.
    struct Case {
        const char* title;
        const char* out;
    };
    // The refusals are in the register too, each its own record.
    for (const Case c : {Case{"beer", "{\"patched\": false, \"old\": null, \"new\": 0.25, \"backup\": null, "
                                     "\"record\": 2, \"error\": \"нет записи этанола\"}\n"},
                         Case{"missing", "{\"patched\": false, \"old\": null, \"new\": 0.25, \"backup\": null, "
                                        "\"record\": 3, \"error\": \"файл метода не найден\"}\n"}}) {
        const CliResult run = Cli({"save-method", c.title, "0.25"});
        EXPECT_EQ(run.status, 1) << c.title;
        EXPECT_EQ(run.out, c.out) << c.title;
        // Every refusal with status 1 also names its cause on standard error, with the program's
        // prefix.
        EXPECT_NE(run.err.find("ostrel-cli: "), std::string::npos) << c.title << ": exit status 1 says why";
    }
    // A refused write leaves beer's bytes exactly as they were.
    EXPECT_EQ(fixtures::ReadFileBytes(methods.home.Dir().Path() + "/methods/beer.mtd"), "no record");
    // A zero coefficient is a refusal of the value (status 1), not a usage error (status 2).
    EXPECT_EQ(Cli({"save-method", "вино", "0"}).status, 1) << "a coefficient of 0 is refused";
    EXPECT_EQ(fixtures::ReadFileBytes(methods.home.UserHive()), settings) << "the settings are only read";
}

// Without a method folder the dialog would list the root folder; the commands say so instead,
// and leave the settings as they were (no hive, or one without the keys).
TEST(MethodCommands, FailWithoutAMethodFolderAndWriteNoSettings) {
    // The first case writes no hive file at all. The second writes a hive with only the Software
    // key, so MethodPath is absent.
    for (const char* hive : {"", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n"}) {
        fixtures::SettingsHome home;
        if (*hive) home.WriteUserHive(hive);
        // methods prints nothing on standard output and explains the problem on standard error,
        // naming the value it looked for.
        const CliResult methods = Cli({"methods"});
        EXPECT_EQ(methods.status, 1);
        EXPECT_EQ(methods.out, "");
        EXPECT_EQ(methods.err, "ostrel-cli: no method folder is set (the value \"MethodPath\" of "
                               "HKEY_CURRENT_USER\\Software\\Tarnwick\\Velmora)\n");
        // save-method still prints its JSON result with the error, unlike methods.
        const CliResult save = Cli({"save-method", "wine", "0.25"});
        EXPECT_EQ(save.status, 1);
        EXPECT_NE(save.out.find("\"error\": \"папка методов не задана\""), std::string::npos) << save.out;
        EXPECT_EQ(save.err, "ostrel-cli: папка методов не задана\n");
        // Together with the check on the next line, this tells "no file" apart from "file with
        // exactly these bytes", so neither case gains a written hive.
        EXPECT_EQ(fixtures::ReadFileBytes(home.UserHive()), hive);
        EXPECT_EQ(std::filesystem::exists(home.UserHive()), *hive != 0);
    }
}

TEST(MethodCommands, RestoreAndVerifyTheHistory) {
    Methods methods;
    // The bytes before any write are kept so the restore can be compared against them.
    const std::string original = fixtures::ReadFileBytes(methods.wine);
    ASSERT_EQ(Cli({"save-method", "вино", "0.25"}).status, 0);
    const std::string written = fixtures::ReadFileBytes(methods.wine);

    // Without --from, the restore goes back to the state before the last change, so old and new
    // swap relative to the write.
    const CliResult restored = Cli({"restore-method", "вино"});
    EXPECT_EQ(restored.status, 0) << restored.out;
    EXPECT_NE(restored.out.find("\"old\": 0.25, \"new\": 0.5,"), std::string::npos) << restored.out;
    EXPECT_EQ(fixtures::ReadFileBytes(methods.wine), original);
    // The restore first saved the written state as a copy of its own, which is what makes the next
    // restore possible.
    EXPECT_EQ(FilesIn(methods.Copies()), 2u) << "the restore kept the written method too";
    // A second restore returns the written bytes, so restores are undone the same way writes are.
    ASSERT_EQ(Cli({"restore-method", "вино"}).status, 0) << "a restore is undone as a write is";
    EXPECT_EQ(fixtures::ReadFileBytes(methods.wine), written);
    // A --from file that does not exist is a refusal (status 1), not a usage error.
    EXPECT_EQ(Cli({"restore-method", "вино", "--from", methods.home.Dir().Path() + "/none.mtd"}).status, 1);
    // beer was never written, so there is no copy to restore from.
    EXPECT_EQ(Cli({"restore-method", "beer"}).status, 1) << "nothing kept of it";

    const CliResult history = Cli({"history", "--verify"});
    EXPECT_EQ(history.status, 0);
    // The expected expression sums to ten lines of history output.
    EXPECT_EQ(std::count(history.out.begin(), history.out.end(), '\n'), 2 + 3 * 2 + 2) << history.out;
    EXPECT_NE(history.out.find("\"action\":\"restore-method\""), std::string::npos);

    // A hand-edited line, a kept copy changed: --verify fails, history alone still prints.
    const std::string log = methods.home.OstrelData() + "/audit.jsonl";
    std::string text = fixtures::ReadFileBytes(log);
    // One coefficient in the first matching trail line is changed. The text is then written back
    // over the same trail through the fixture's folder.
    text.replace(text.find("\"new\":0.25"), 11, "\"new\":0.35");
    methods.home.Dir().WriteFile("data/Tarnwick/Ostrel/audit.jsonl", text);
    // --verify detects the edit and fails, while a plain history still prints. A repeated flag is
    // a usage error.
    EXPECT_EQ(Cli({"history", "--verify"}).status, 1);
    EXPECT_EQ(Cli({"history"}).status, 0);
    EXPECT_EQ(Cli({"history", "--verify", "--verify"}).status, 2);
}

// Each argument set is malformed: a missing or extra operand, an empty string, trailing text, hex,
// inf, nan, or a dangling --from. No hive is written, yet "methods x" gives 2 where a bare
// "methods" gives 1 in the test above, so arguments are checked before the method folder is looked
// up.
TEST(MethodCommands, RefuseBadArguments) {
    fixtures::SettingsHome home;
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"save-method", "wine"}, {"save-method", "wine", "0.25x"}, {"save-method", "wine", ""},
             {"save-method", "wine", "inf"}, {"save-method", "wine", "0x10"}, {"save-method", "wine", "nan"},
             {"save-method", "wine", "1", "2"}, {"methods", "x"}, {"restore-method"},
             {"restore-method", "wine", "--from"}, {"restore-method", "a", "b"}, {"history", "x"}}) {
        const CliResult run = Cli(args);
        // The last argument labels the failing case.
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_EQ(run.out, "") << args.back();
    }
}

}  // namespace
