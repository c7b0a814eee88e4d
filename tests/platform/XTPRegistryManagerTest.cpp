/*
 * Tests the section-based settings store and the key-handle read and write functions, each test
 * working in its own SettingsHome. Values written through the store must read back exactly, with
 * doubles kept bit for bit and strings stored with a trailing zero. Values of another type or size
 * are written directly as registry-editor import text and must read as missing, or as their text
 * up to the first zero for strings. Further tests cover which keys reading creates, read-only use
 * of the machine hive, how a section that names its root resolves, and that nothing is stored
 * without a profile name.
 */
#include "platform/XTPRegistryManager.h"

#include "support/SettingsHome.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <optional>

namespace {

using platform::XTPRegistryManager;
using platform::RegistryKey;
using platform::RootKey;

// Full path of the section key, as written into import text by Hive; RegistryKey::Open takes the
// same path without the root name.
constexpr const char* kOstrelKey = "HKEY_CURRENT_USER\\Software\\Tarnwick\\Velmora\\Ostrel";

// A value's bytes and type, or nothing when it is missing.
std::optional<std::string> Data(const RegistryKey& key, const char* name) {
    // A missing value gives nullopt, so EXPECT_EQ can compare the result to a byte string or to
    // nullopt directly.
    const std::optional<platform::RegistryValue> value = key.Query(name);
    if (!value) return std::nullopt;
    return value->data;
}

// Only the stored type code, so a test can check a value's type and its bytes separately.
std::optional<std::uint32_t> Type(const RegistryKey& key, const char* name) {
    const std::optional<platform::RegistryValue> value = key.Query(name);
    if (!value) return std::nullopt;
    return value->type;
}

// What the key-handle functions read from `key`: a name, the default given, what comes back.
struct DwordRead {
    const char* name;
    // fallback is passed to the read; expected equals fallback wherever the value must read as
    // missing.
    std::uint32_t fallback, expected;
};
struct StringRead {
    const char* name;
    const char* fallback;
    const char* expected;
};

// Runs every DWORD read, then every string read, reporting each failure under the value's name.
void ExpectReads(const RegistryKey& key, std::initializer_list<DwordRead> dwords, std::initializer_list<StringRead> strings) {
    for (const DwordRead& r : dwords) EXPECT_EQ(platform::ReadRegDword(key, r.name, r.fallback), r.expected) << r.name;
    for (const StringRead& r : strings) {
        // Starting from "untouched" shows that ReadRegString assigns on every path: a value that
        // reads as missing yields the fallback, never the string's old contents.
        std::string text = "untouched";
        platform::ReadRegString(text, key, r.name, r.fallback);
        EXPECT_EQ(text, r.expected) << r.name;
    }
}

std::string Hive(const std::string& key, const std::string& values) {
    // Import text: the editor's header line, a blank line, the key in brackets, then the value
    // lines as given, each ending in its own newline.
    return "Windows Registry Editor Version 5.00\n\n[" + key + "]\n" + values;
}

TEST(XTPRegistryManager, DoublesComeBackBitForBit) {
    fixtures::SettingsHome home;
    const XTPRegistryManager registry;
    // Signed zero, a subnormal, the most negative finite value, infinity and a NaN: comparing bit
    // patterns is needed because 0.0 == -0.0 and a NaN never equals itself under ==.
    const double values[] = {0.0, -0.0, 1.0, 0.1, 1e-310, -1.7976931348623157e308,
                             std::numeric_limits<double>::infinity(),
                             std::bit_cast<double>(0x7ff8dead0000beefULL)};  // a NaN with a payload
    for (double value : values) {
        ASSERT_TRUE(registry.SetDoubleValue("Ostrel", "nav", value));
        // Preset so that a read that returned true without writing would fail the comparison.
        double read = 12345;
        ASSERT_TRUE(registry.GetDoubleValue("Ostrel", "nav", read));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(value)) << value;
    }
    registry.SetDoubleValue("Ostrel", "nav", 1.0);
    // A double is stored as an eight-byte binary value: 1.0 appears as its IEEE-754 bytes, lowest
    // first.
    EXPECT_NE(fixtures::ReadFileBytes(home.UserHive()).find("\"nav\"=hex:00,00,00,00,00,00,f0,3f\n"),
              std::string::npos);
}

TEST(XTPRegistryManager, StringsAreStoredWithTheirTerminatingZero) {
    fixtures::SettingsHome home;
    const XTPRegistryManager registry;
    ASSERT_TRUE(registry.SetStringValue("Ostrel", "1", "/srv/data/бланк \"1\".stg"));
    const auto key = RegistryKey::Open(RootKey::CurrentUser, "Software\\Tarnwick\\Velmora\\Ostrel");
    ASSERT_TRUE(key);
    // The stored bytes end in one zero byte; Cyrillic letters and quotes are stored as given, and
    // the read returns the text without the zero.
    EXPECT_EQ(Data(*key, "1"), std::string("/srv/data/бланк \"1\".stg") + '\0');
    EXPECT_EQ(registry.GetStringValue("Ostrel", "1", "default"), "/srv/data/бланк \"1\".stg");

    ASSERT_TRUE(registry.SetStringValue("Ostrel", "2", ""));
    // An empty text is stored as a single zero byte and reads back as "", not as the default that
    // a missing value gives.
    EXPECT_EQ(Data(*key, "2"), std::string(1, '\0'));
    EXPECT_EQ(registry.GetStringValue("Ostrel", "2", "default"), "") << "an empty text is a text";
    EXPECT_EQ(registry.GetStringValue("Ostrel", "missing", "default"), "default");
}

// The values the program stores must have the type and size it gives them; anything else is
// someone else's value and reads as missing.
TEST(XTPRegistryManager, AValueOfAnotherTypeOrSizeReadsAsMissing) {
    fixtures::SettingsHome home;
    // Each value breaks one rule: text instead of binary, seven or nine bytes instead of eight, a
    // DWORD or another binary type, a string type with no bytes, an expandable string, binary
    // bytes, string data without a final zero, a zero inside the data, and an eight-byte DWORD,
    // next to one good DWORD.
    home.WriteUserHive(Hive(kOstrelKey,
                            "\"text\"=\"1.5\"\n"
                            "\"short\"=hex:00,00,00,00,00,00,f0\n"
                            "\"long\"=hex:00,00,00,00,00,00,f0,3f,00\n"
                            "\"dword\"=dword:00000001\n"
                            "\"other type\"=hex(b):00,00,00,00,00,00,f0,3f\n"
                            "\"no bytes\"=hex(1):\n"
                            "\"expand\"=hex(2):61,00\n"
                            "\"binary\"=hex:61,00\n"
                            "\"unterminated\"=hex(1):61,62\n"
                            "\"embedded zero\"=hex(1):61,00,62,00\n"
                            "\"big dword\"=hex(4):01,00,00,00,00,00,00,00\n"
                            "\"good dword\"=dword:0000002a\n"));
    const XTPRegistryManager registry;
    for (const char* name : {"text", "short", "long", "dword", "other type", "missing"}) {
        double value = 42;
        EXPECT_FALSE(registry.GetDoubleValue("Ostrel", name, value)) << name;
        // A failed read leaves the caller's variable as it was.
        EXPECT_EQ(value, 42) << name;
    }
    for (const char* name : {"no bytes", "expand", "binary", "dword"})
        EXPECT_EQ(registry.GetStringValue("Ostrel", name, "default"), "default") << name;
    // String data without a final zero yields exactly its two bytes.
    EXPECT_EQ(registry.GetStringValue("Ostrel", "unterminated", "default"), "ab") << "nothing read past the data";
    // Reading stops at the first zero byte.
    EXPECT_EQ(registry.GetStringValue("Ostrel", "embedded zero", "default"), "a");

    const auto key = RegistryKey::Open(RootKey::CurrentUser, "Software\\Tarnwick\\Velmora\\Ostrel");
    ASSERT_TRUE(key);
    // ReadRegDword falls back on the eight-byte DWORD and on the string, and reads the good DWORD
    // 0x2a as 42.
    ExpectReads(*key, {{"big dword", 7, 7}, {"text", 7, 7}, {"good dword", 7, 42}},
                {{"no bytes", "default", "default"}, {"embedded zero", "default", "a"}});
}

TEST(XTPRegistryManager, ReadingCreatesTheSectionKeys) {
    fixtures::SettingsHome home;
    const XTPRegistryManager registry;
    double nav = 3;
    // The missing value gives false, but the read creates the section key, as the next line shows.
    EXPECT_FALSE(registry.GetDoubleValue("Ostrel", "nav", nav));
    EXPECT_EQ(nav, 3);
    EXPECT_TRUE(RegistryKey::Open(RootKey::CurrentUser, "Software\\Tarnwick\\Velmora\\Ostrel"));

    // The empty section is the application key itself, where the data system keeps its values.
    const auto appKey = RegistryKey::Open(RootKey::CurrentUser, "Software\\Tarnwick\\Velmora",
                                          RegistryKey::Access::ReadWrite);
    ASSERT_TRUE(appKey);
    ASSERT_TRUE(platform::WriteRegString(*appKey, "MethodPath", "/srv/methods"));
    // The empty section resolves to the application key itself.
    EXPECT_EQ(registry.GetStringValue("", "MethodPath", ""), "/srv/methods");
    // A section starting with a root abbreviation is resolved as a path under that root instead of
    // under the application key.
    EXPECT_EQ(registry.GetStringValue("HKCU\\Software\\Tarnwick\\Velmora", "MethodPath", ""), "/srv/methods")
        << "a section naming its root is a path below it";
}

// A reader that opens existing keys only reads what is there and writes nothing, while its
// writes still create what they need.
TEST(XTPRegistryManager, ReadingExistingKeysOnlyCreatesNothing) {
    fixtures::SettingsHome home;
    // With ExistingKeysOnly, reads open keys but create none.
    const XTPRegistryManager reader(RootKey::CurrentUser, platform::SectionReading::ExistingKeysOnly);
    double nav = 3;
    EXPECT_FALSE(reader.GetDoubleValue("Ostrel", "nav", nav));
    EXPECT_EQ(reader.GetStringValue("", "MethodPath", "none"), "none");
    EXPECT_EQ(reader.GetStringValue("HKCU\\Software\\Other", "x", "none"), "none");
    // Reading must not even create the hive file.
    EXPECT_FALSE(std::filesystem::exists(home.UserHive())) << "no hive made by reading";

    const std::string text = Hive("HKEY_CURRENT_USER\\Software\\Tarnwick\\Velmora", "\"MethodPath\"=\"/srv/m\"\n");
    home.WriteUserHive(text);
    EXPECT_EQ(reader.GetStringValue("", "MethodPath", ""), "/srv/m");
    EXPECT_FALSE(reader.GetDoubleValue("Ostrel", "nav", nav));
    // After the reads the hive file is byte for byte the text written, so the missing section key
    // was not added.
    EXPECT_EQ(fixtures::ReadFileBytes(home.UserHive()), text) << "no section key made by reading";

    // A write from the same store still creates the section key it needs, and the value reads
    // back.
    EXPECT_TRUE(reader.SetDoubleValue("Ostrel", "nav", 1.5));
    EXPECT_TRUE(reader.GetDoubleValue("Ostrel", "nav", nav));
    EXPECT_EQ(nav, 1.5);
}

TEST(XTPRegistryManager, WorksOnTheMachineHiveReadOnly) {
    fixtures::SettingsHome home;
    const std::string text = Hive("HKEY_LOCAL_MACHINE\\Software\\Tarnwick\\Velmora", "\"OpenPath\"=\"/srv\"\n");
    const std::string path = home.WriteMachineHive(text);
    // A store on the machine root, whose hive the test wrote beforehand.
    const XTPRegistryManager machine(RootKey::LocalMachine);
    EXPECT_EQ(machine.GetStringValue("", "OpenPath", "/"), "/srv");
    // The section key is missing and cannot be created there, so the default comes back.
    EXPECT_EQ(machine.GetStringValue("Ostrel", "mtd", "none"), "none") << "a missing key cannot be created";
    EXPECT_FALSE(machine.SetStringValue("", "OpenPath", "/x"));
    // A default store reaches the machine hive through a section starting with HKLM.
    EXPECT_EQ(XTPRegistryManager().GetStringValue("HKLM\\Software\\Tarnwick\\Velmora", "OpenPath", ""), "/srv");
    EXPECT_EQ(fixtures::ReadFileBytes(path), text);
}

TEST(XTPRegistryManager, KeyHandleFunctionsStoreTheirTypes) {
    fixtures::SettingsHome home;
    // Create makes the application key if it is absent, so the writes below have a key to go to.
    const auto key = RegistryKey::Create(RootKey::CurrentUser, platform::ApplicationKeyPath());
    ASSERT_TRUE(key);
    EXPECT_TRUE(platform::WriteRegDword(*key, "OpenDirType", 1));
    EXPECT_TRUE(platform::WriteRegString(*key, "LastOpenPath1", "/srv/data"));
    EXPECT_EQ(Type(*key, "OpenDirType"), platform::REG_DWORD);
    // A DWORD is stored as four bytes, lowest first: 1 becomes 01 00 00 00.
    EXPECT_EQ(Data(*key, "OpenDirType"), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(Type(*key, "LastOpenPath1"), platform::REG_SZ);
    // Reads across types fall back: the DWORD read of the string gives 5, the string read of the
    // DWORD gives "dflt", and the absent LastOpenPath2 gives "".
    ExpectReads(*key, {{"OpenDirType", 0, 1}, {"LastOpenPath1", 5, 5}},
                {{"LastOpenPath1", "", "/srv/data"}, {"OpenDirType", "dflt", "dflt"}, {"LastOpenPath2", "", ""}});
}

TEST(XTPRegistryManager, WithoutTheApplicationNamesNothingIsStored) {
    fixtures::SettingsHome home;
    // With an empty profile name, writes fail and reads give the default.
    platform::SetProfileName("");
    const XTPRegistryManager registry;
    EXPECT_FALSE(registry.SetStringValue("Ostrel", "mtd", "wine"));
    EXPECT_EQ(registry.GetStringValue("Ostrel", "mtd", "default"), "default");
}

}  // namespace
