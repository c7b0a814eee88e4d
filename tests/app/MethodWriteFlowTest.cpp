// "Сохранить в метод" and "Отменить запись" on the demo profile, with every box read and answered.
#include "DialogDriver.h"

#include "core/MethodHistory.h"
#include "core/Sha256.h"
#include "platform/LockedFile.h"

#include <nlohmann/json.hpp>

#include <QPushButton>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using namespace apptest;
using namespace resources;
using Json = nlohmann::json;

// Plain substring test; an empty `part` always matches.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// std::to_chars without a format gives the shortest text that reads back to the same double, e.g.
// 0.1 gives "0.1". The test can then demand every digit the dialog prints; 64 bytes holds any
// double.
std::string Shortest(double value) {
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// The audit trail is a JSON-lines file in the program's data folder.
std::string AuditLog(const Profile& profile) { return profile.home.OstrelData() + "/audit.jsonl"; }

// Each newline-terminated line is parsed as one JSON value, and a line that is not JSON throws.
// Text after the last newline is skipped.
std::vector<Json> AuditRecords(const Profile& profile) {
    std::vector<Json> records;
    const std::string text = fixtures::ReadFileBytes(AuditLog(profile));
    // Example: "a\nb\n" gives start 0 and end 1, yielding "a", then start 2 and end 3, yielding
    // "b". The search from 4 then finds nothing and the loop ends.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        records.push_back(Json::parse(text.substr(start, end - start)));
    return records;
}

// The save is first declined, which leaves the file as it was. Then it is accepted with Enter,
// which writes the average and keeps the previous file as a copy. The audit line records inputs,
// level files with their hashes, and the verdict.
TEST(MethodWriteFlow, ConfirmsThenWritesAndTellsWhereTheMethodWasKept) {
    auto profile = Profile::Demo();
    MessageLog log;
    Driver d;
    const std::string ethanol = profile->demo.MethodFile("Этанол");
    const std::string before = fixtures::ReadFileBytes(ethanol);
    const double average = d.dialog->State().averageCoefficient;

    // Button 1 is the escape button, so this declines.
    log.answer = [](const ChoiceBox&) { return 1; };  // "Не записывать"
    d.Click(IDC_SAVE_TO_METHOD);
    ASSERT_EQ(log.boxes.size(), 1u) << "declined: nothing more is said";
    EXPECT_EQ(fixtures::ReadFileBytes(ethanol), before);
    const ChoiceBox& question = log.boxes[0];
    EXPECT_EQ(question.buttons, (QStringList{"Записать", "Не записывать"}));
    EXPECT_EQ(question.defaultButton, 0) << "an accepted calibration";
    EXPECT_EQ(question.escapeButton, 1);
    const std::string text = log.Box(0);
    EXPECT_TRUE(Contains(text, "в метод «Этанол»?")) << text;
    EXPECT_TRUE(Contains(text, "Файл метода: " + ethanol)) << text;
    // The demo's ethanol record holds 0 before any write.
    EXPECT_TRUE(Contains(text, "Сейчас в методе: 0\n")) << text;
    EXPECT_TRUE(Contains(text, "Будет записано: " + Shortest(average) + "\n")) << "every digit: " << text;
    EXPECT_TRUE(Contains(text, "Градуировка принята")) << text;

    log.answer = nullptr;  // Enter: the default button
    d.Click(IDC_SAVE_TO_METHOD);
    // For an accepted calibration the default is button 0, so Enter writes. Box 1 is the
    // confirmation and box 2 the outcome.
    ASSERT_EQ(log.boxes.size(), 3u);
    const std::string told = log.Box(2);
    const std::vector<core::KeptCopy> copies = core::ListKeptCopies("Этанол");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(fixtures::ReadFileBytes(copies[0].path), before);
    EXPECT_EQ(told, "Коэффициент записан в метод «Этанол».\nБыло: 0\nСтало: " + Shortest(average) +
                        "\nПрежний файл метода сохранён: " + copies[0].path);
    EXPECT_EQ(log.boxes[2].icon, ChoiceBox::Icon::Information);
    double written;
    // Eight bytes are read at a fixed place in the demo's ethanol record and copied into a double;
    // memcpy avoids any alignment demand. Exact equality means the stored value is the average bit
    // for bit.
    std::memcpy(&written, fixtures::ReadFileBytes(ethanol).data() + fixtures::DemoEthanolRecordOffset() + 31, 8);
    EXPECT_EQ(written, average);

    // The dialog's line in the audit trail carries its inputs, levels and verdict.
    const std::vector<Json> records = AuditRecords(*profile);
    // After one decline and one write the trail has two lines, the write's being the second.
    ASSERT_EQ(records.size(), 2u);
    const Json& record = records[1];
    EXPECT_EQ(record["outcome"], "written");
    EXPECT_EQ(record["program"], "ostrel");
    EXPECT_EQ(record["inputs"]["nav"], profile->demo.nav);
    EXPECT_EQ(record["inputs"]["dolya"], profile->demo.dolya);
    ASSERT_EQ(record["levels"].size(), 5u);
    EXPECT_EQ(record["levels"][2]["path"], profile->demo.levelPaths[2]);
    EXPECT_EQ(record["levels"][2]["sha256"], core::Sha256Hex(fixtures::ReadFileBytes(profile->demo.levelPaths[2])));
    EXPECT_EQ(record["levels"][2]["sample"], "Градуировка 0.1");
    EXPECT_TRUE(record["levels"][2]["dateTime"].is_string());
    EXPECT_EQ(record["quality"]["accepted"], true);
    EXPECT_EQ(record["quality"]["spread"], d.dialog->Quality().spread);
}

// Each fault is refused with a message before any question, and nothing is written or recorded.
TEST(MethodWriteFlow, RefusesWhatCannotBeWritten) {
    // Each case names a fault, sets it up on a fresh dialog and gives the refusal text expected
    // after "Коэффициент не записан: ".
    struct Case {
        const char* what;
        std::function<void(Driver&, const Profile&)> make;
        const char* refusal;
    };
    // Sets the per-user "MethodPath" value under the root section; the profile argument is not
    // used.
    const auto setMethodPath = [](const Profile& p, const std::string& folder) {
        platform::XTPRegistryManager().SetStringValue("", "MethodPath", folder);
        (void)p;
    };
    const Case cases[] = {
        {"a field that is not a number", [](Driver& d, const Profile&) { d.Paste(IDC_NAV, "1.5x"); },
         "не во всех полях стоят допустимые числа"},
        {"a mass fraction over 100", [](Driver& d, const Profile&) { d.Paste(IDC_DOLYA, "150"); },
         "не во всех полях стоят допустимые числа"},
        {"no chromatogram", [](Driver& d, const Profile&) { d.Click(IDC_CLEAR); },
         "ни на одном уровне нет прочитанной хроматограммы"},
        {"an average of 0: only the blank",
         [](Driver& d, const Profile& p) {
             // All levels are cleared first so that only the blank remains. The chooser below
             // answers every file request with the blank's path, making the average 0.
             d.Click(IDC_CLEAR);
             d.dialog->SetLevelFileChooser([&p](QWidget*, const CCalibrationDlg::LevelFileRequest&) {
                 return std::optional<std::string>(p.demo.levelPaths[0]);
             });
             d.Click(IDC_LEVEL0);
         },
         "средний градуировочный коэффициент (0) не является положительным числом"},
        {"no method folder", [&](Driver&, const Profile& p) { setMethodPath(p, ""); }, "папка методов не задана"},
        {"a method folder that is gone", [&](Driver&, const Profile& p) { setMethodPath(p, p.demo.folder + "/gone"); },
         "папка методов «"},
    };
    // Each case gets its own profile, log and dialog, so no fault carries over. They are destroyed
    // in reverse order, so the dialog's reads end before the settings are restored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto profile = Profile::Demo();
        const std::string ethanol = fixtures::ReadFileBytes(profile->demo.MethodFile("Этанол"));
        MessageLog log;
        Driver d;
        c.make(d, *profile);
        // The refusal must come before any confirmation: exactly one box, a warning.
        d.Click(IDC_SAVE_TO_METHOD);
        ASSERT_EQ(log.boxes.size(), 1u);
        EXPECT_TRUE(Contains(log.Box(0), std::string("Коэффициент не записан: ") + c.refusal)) << log.Box(0);
        EXPECT_EQ(log.boxes[0].icon, ChoiceBox::Icon::Warning);
        EXPECT_EQ(fixtures::ReadFileBytes(profile->demo.MethodFile("Этанол")), ethanol);
        // No data folder means neither the audit trail nor the register was created.
        EXPECT_FALSE(std::filesystem::exists(profile->home.OstrelData()));
    }
}

// Reusing one file on two levels makes the calibration not accepted. The confirmation then
// defaults to "Не записывать" and lists the first problem, and only an explicit button 0 writes.
// The audit line records accepted false.
TEST(MethodWriteFlow, ACalibrationNotAcceptedIsWrittenOnlyOnPurpose) {
    auto profile = Profile::Demo();
    MessageLog log;
    Driver d;
    const std::string before = fixtures::ReadFileBytes(profile->demo.MethodFile("Этанол"));
    d.dialog->SetLevelFileChooser([&](QWidget*, const CCalibrationDlg::LevelFileRequest&) {
        return std::optional<std::string>(profile->demo.levelPaths[3]);
    });
    // The chooser returns the file already on level 3.
    d.Click(IDC_LEVEL4);  // one file on two levels
    ASSERT_FALSE(d.dialog->Quality().accepted);

    d.Click(IDC_SAVE_TO_METHOD);
    ASSERT_EQ(log.boxes.size(), 1u) << "Enter writes nothing";
    EXPECT_EQ(log.boxes[0].defaultButton, 1);
    EXPECT_EQ(log.boxes[0].icon, ChoiceBox::Icon::Warning);
    EXPECT_TRUE(Contains(log.Box(0), "ВНИМАНИЕ: градуировка НЕ принята:\n  • " + d.dialog->Quality().problems[0]))
        << log.Box(0);
    EXPECT_EQ(fixtures::ReadFileBytes(profile->demo.MethodFile("Этанол")), before);

    log.answer = [](const ChoiceBox&) { return 0; };
    d.Click(IDC_SAVE_TO_METHOD);
    ASSERT_EQ(log.boxes.size(), 3u);
    EXPECT_TRUE(Contains(log.Box(2), "Коэффициент записан")) << log.Box(2);
    EXPECT_EQ(AuditRecords(*profile).back()["quality"]["accepted"], false);
}

// Two failures are reported exactly. Метанол has no ethanol record, so both the confirmation and
// the outcome say so. The ethanol file is held by another open, so the write ends as "locked" with
// the file unchanged.
TEST(MethodWriteFlow, TellsExactlyWhyNothingWasWritten) {
    auto profile = Profile::Demo();
    MessageLog log;
    Driver d;
    log.answer = [](const ChoiceBox&) { return 0; };

    d.Choose("Метанол");
    d.Click(IDC_SAVE_TO_METHOD);
    ASSERT_EQ(log.boxes.size(), 2u);
    EXPECT_TRUE(Contains(log.Box(0), "Сейчас в методе: нет записи этанола\n")) << log.Box(0);
    EXPECT_EQ(log.Box(1), "Коэффициент не записан в метод «Метанол»: нет записи этанола.\nФайл метода: " +
                              profile->demo.MethodFile("Метанол") + "\nМетод не изменён.");

    d.Choose("Этанол");
    const std::string ethanol = profile->demo.MethodFile("Этанол");
    const std::string before = fixtures::ReadFileBytes(ethanol);
    {
        // The other open lasts only until the closing brace, so the click runs while it is held.
        const auto other = platform::LockedFile::Open(ethanol, platform::LockedFile::Mode::ReadOnly);
        ASSERT_TRUE(other);
        d.Click(IDC_SAVE_TO_METHOD);
    }
    ASSERT_EQ(log.boxes.size(), 4u);
    EXPECT_TRUE(Contains(log.Box(2), "Сейчас в методе: файл метода занят другой программой\n")) << log.Box(2);
    EXPECT_TRUE(Contains(log.Box(3), "«Этанол»: файл метода занят другой программой.")) << log.Box(3);
    EXPECT_EQ(fixtures::ReadFileBytes(ethanol), before);
    EXPECT_EQ(AuditRecords(*profile).back()["outcome"], "locked");
}

// Undo with no kept copy says there is nothing to undo. After one write, Enter on the undo
// question cancels. Only button 0 puts the earlier bytes back, and that restore itself keeps a
// copy of the written file.
TEST(MethodWriteFlow, UndoPutsTheMethodBackAfterAsking) {
    auto profile = Profile::Demo();
    MessageLog log;
    Driver d;
    const std::string ethanol = profile->demo.MethodFile("Этанол");
    const std::string original = fixtures::ReadFileBytes(ethanol);

    d.Click(IDC_UNDO_METHOD_WRITE);
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.Box(0), "Отменять нечего: копий метода «Этанол» до записи в него нет.");

    d.Click(IDC_SAVE_TO_METHOD);  // confirmed with Enter
    ASSERT_EQ(log.boxes.size(), 3u);
    const std::string written = fixtures::ReadFileBytes(ethanol);
    ASSERT_NE(written, original);

    // Box 3 is the undo question; its default, button 1, changes nothing.
    d.Click(IDC_UNDO_METHOD_WRITE);  // Enter: "Отмена"
    ASSERT_EQ(log.boxes.size(), 4u);
    EXPECT_EQ(log.boxes[3].defaultButton, 1);
    EXPECT_EQ(log.boxes[3].buttons[0], "Вернуть копию");
    const std::string question = log.Box(3);
    const core::KeptCopy copy = core::ListKeptCopies("Этанол").back();
    EXPECT_TRUE(Contains(question, "Отменить последнюю запись в метод «Этанол»?")) << question;
    EXPECT_TRUE(Contains(question, copy.path)) << question;
    EXPECT_TRUE(Contains(question,
                         "Сейчас в методе: " + Shortest(d.dialog->State().averageCoefficient) + "\nПосле отмены: 0\n"))
        << question;
    EXPECT_EQ(fixtures::ReadFileBytes(ethanol), written);

    log.answer = [](const ChoiceBox&) { return 0; };
    d.Click(IDC_UNDO_METHOD_WRITE);
    // Box 4 is the question and box 5 the outcome of the restore.
    ASSERT_EQ(log.boxes.size(), 6u);
    EXPECT_EQ(fixtures::ReadFileBytes(ethanol), original);
    EXPECT_TRUE(Contains(log.Box(5), "Метод «Этанол» возвращён к копии от ")) << log.Box(5);
    const core::KeptCopy kept = core::ListKeptCopies("Этанол").back();
    // The newest kept copy holds the written bytes, so restoring it again redoes the write.
    EXPECT_EQ(fixtures::ReadFileBytes(kept.path), written) << "the undo can itself be undone";
    EXPECT_TRUE(Contains(log.Box(5), kept.path)) << log.Box(5);
    EXPECT_EQ(AuditRecords(*profile).back()["action"], "restore-method");
}

}  // namespace

namespace {

// "Записать в журнал": the register gets the calibration on a thread of its own, the button is
// disabled meanwhile, and the record's number is told; no method changes.
TEST(MethodWriteFlow, RecordsTheCalibrationInTheRegisterWithoutWritingTheMethod) {
    // Recording goes to the register on its own thread and tells the callback when done. The
    // method file stays the same, and the trail gets a single "record" line.
    auto profile = Profile::Demo();
    MessageLog log;
    Driver d;
    const std::string ethanol = profile->demo.MethodFile("Этанол");
    const std::string before = fixtures::ReadFileBytes(ethanol);
    bool told = false;
    d.dialog->SetRecordedCallback([&] { told = true; });
    QPushButton* button = platform::gui::FindControl<QPushButton>(d.dialog.get(), IDC_RECORD_CALIBRATION);
    d.Click(IDC_RECORD_CALIBRATION);
    // The test expects the button still disabled after Click's Settle, so the recording is not
    // among what Settle waits for.
    EXPECT_FALSE(button->isEnabled()) << "disabled while the register is written";
    EXPECT_TRUE(QTest::qWaitFor([&] { return told; }, 10000));
    ASSERT_TRUE(told);
    EXPECT_TRUE(button->isEnabled());
    ASSERT_EQ(log.boxes.size(), 1u);
    // Number 1: the first record in a register that was empty before.
    EXPECT_TRUE(Contains(log.Box(0), "Градуировка записана в журнал градуировок, запись № 1.")) << log.Box(0);
    EXPECT_EQ(fixtures::ReadFileBytes(ethanol), before);
    const std::vector<Json> trail = AuditRecords(*profile);
    ASSERT_EQ(trail.size(), 1u);
    EXPECT_EQ(trail[0]["action"], "record");
    EXPECT_EQ(trail[0]["method"], "Этанол");
    EXPECT_EQ(trail[0]["average"], d.dialog->State().averageCoefficient);
}

}  // namespace
