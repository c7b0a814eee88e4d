// "Протокол…" on the demo profile: saved as a PDF, printed, and a path that cannot be written, with
// the question, the file chooser and the print dialog answered by the test.
#include "DialogDriver.h"

#include "app/ProtocolFlow.h"
#include "support/PdfText.h"

#include <QPrinter>

#include <filesystem>
#include <regex>

namespace {

using namespace apptest;
using namespace resources;
namespace fs = std::filesystem;

// Indices of the three buttons of the question the protocol button asks, in the order the first
// test checks: Сохранить PDF…, Печать…, Отмена; each log.answer returns one of them.
constexpr int kSave = 0, kPrint = 1, kCancel = 2;

// Collapses every run of whitespace, line breaks included, into one space, so phrases can be found
// in PDF text whatever way the extractor split lines.
std::string Squeezed(const std::string& text) { return std::regex_replace(text, std::regex(R"(\s+)"), " "); }

// Answers the file chooser with a path of the test's, remembering what it suggested.
class PathAnswer {
public:
    // Installs a chooser that records each suggested path and returns the fixed answer; an empty
    // optional makes the flow behave as if the chooser were cancelled.
    explicit PathAnswer(std::optional<QString> answer) {
        // The chooser in place before is kept for the destructor; the lambda captures this, so the
        // object must outlive every click made while it is installed.
        previous_ = SetProtocolPathChooser([this, answer](QWidget*, const QString& suggested) {
            suggestions.push_back(suggested.toStdString());
            return answer;
        });
    }
    // Puts back the chooser that was installed before; objects made later are destroyed first, so
    // stacked answers unwind in reverse order.
    ~PathAnswer() { SetProtocolPathChooser(previous_); }
    std::vector<std::string> suggestions;

private:
    ProtocolPathChooser previous_;
};

// The demo profile's protocol as the dialog shows it: the levels' samples and hashes, the method.
void ExpectDemoProtocol(const std::string& pdf, const Profile& profile) {
    // The file must exist and hold exactly one page before its text is searched.
    ASSERT_TRUE(fs::exists(pdf)) << pdf;
    EXPECT_EQ(fixtures::ReadPdfInfo(pdf).pages, 1);
    const std::string text = Squeezed(fixtures::PdfText(pdf));
    // Each level file's SHA-256, as sha256sum prints it, must appear in the text by its first 16
    // hex characters; the path is shell-quoted so names with spaces stay one argument.
    for (const std::string& path : profile.demo.levelPaths)
        EXPECT_NE(text.find(fixtures::CommandOutput("sha256sum " + fixtures::ShellQuoted(path)).substr(0, 16)),
                  std::string::npos);
    // Calibration levels, method, acceptance, page count and the demo lab name must all be in the
    // squeezed text.
    for (const char* what : {"Градуировка 0.05", "Градуировка 0.5", "Метод Этанол", "Калибровка принята", "Стр. 1 из 1",
                             fixtures::kDemoLabName})
        EXPECT_NE(text.find(what), std::string::npos) << what << " missing from:\n" << text;
}

TEST(ProtocolFlow, SavesThePdfUnderTheNameTheOperatorChoosesWithADefaultFromMethodAndDate) {
    auto profile = Profile::Demo();
    MessageLog log;
    Driver d;
    EXPECT_EQ(d.Control<QAbstractButton>(IDC_PROTOCOL)->text(), QString::fromUtf8("Протокол…"));
    const std::string pdf = profile->home.Dir().Path() + "/протокол.pdf";

    // First click answers Сохранить PDF… and then cancels the chooser, so only the question box is
    // logged.
    PathAnswer cancelled(std::nullopt);
    log.answer = [](const ChoiceBox&) { return kSave; };
    d.Click(IDC_PROTOCOL);
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0].buttons, (QStringList{"Сохранить PDF…", "Печать…", "Отмена"}));
    EXPECT_EQ(log.boxes[0].escapeButton, kCancel);
    ASSERT_EQ(cancelled.suggestions.size(), 1u);
    // The suggestion's file name carries the method and the date with hours and minutes joined by
    // a hyphen, for example "Протокол градуировки Этанол 2024-05-01 13-45.pdf", inside an existing
    // folder.
    EXPECT_TRUE(std::regex_match(fs::path(cancelled.suggestions[0]).filename().string(),
                                 std::regex(R"(Протокол градуировки Этанол \d{4}-\d\d-\d\d \d\d-\d\d\.pdf)")))
        << cancelled.suggestions[0];
    EXPECT_TRUE(fs::is_directory(fs::path(cancelled.suggestions[0]).parent_path())) << cancelled.suggestions[0];
    EXPECT_EQ(log.boxes.size(), 1u) << "cancelled: nothing written, nothing said";

    // Installed after the cancelling answer, this one now answers; three boxes are the first
    // question, the second question and the result message.
    PathAnswer chosen(QString::fromStdString(pdf));
    d.Click(IDC_PROTOCOL);
    // The file is written off the window's thread; the outcome is told when the write has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.boxes.size() == 3; }, 10000)) << "saved: where it went";
    // Once the result message has been shown, no protocol write is reported as still running.
    EXPECT_FALSE(ProtocolBeingWritten());
    ExpectDemoProtocol(pdf, *profile);
    EXPECT_EQ(log.boxes[2].icon, ChoiceBox::Icon::Information);
    EXPECT_EQ(log.Box(2), "Протокол сохранён в файл\n" + pdf);
    // The second suggestion lies in the same folder as the first.
    EXPECT_EQ(fs::path(chosen.suggestions.at(0)).parent_path(), fs::path(cancelled.suggestions[0]).parent_path());

    log.answer = [](const ChoiceBox&) { return kCancel; };
    // The file is removed first, so its absence after the Отмена answer shows nothing was written
    // again.
    fs::remove(pdf);
    d.Click(IDC_PROTOCOL);
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(chosen.suggestions.size(), 1u) << "no file chooser after Отмена";
    EXPECT_TRUE(log.messages.empty());
}

TEST(ProtocolFlow, APathThatCannotBeWrittenIsToldAndLeavesNoFile) {
    auto profile = Profile::Demo();
    MessageLog log;
    Driver d;
    // A regular file used as a folder makes the chosen path unwritable, and the system error text
    // "Not a directory" is passed on in the warning.
    const std::string regular = profile->home.Dir().WriteFile("regular", "x");
    const std::string path = regular + "/протокол.pdf";
    PathAnswer chosen(QString::fromStdString(path));
    // Save on the three-button question; any other box gets 0.
    log.answer = [](const ChoiceBox& box) { return box.buttons.size() == 3 ? kSave : 0; };
    d.Click(IDC_PROTOCOL);
    // Two boxes: the question and the warning about the failed write.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.boxes.size() == 2; }, 10000));
    EXPECT_EQ(log.boxes[1].icon, ChoiceBox::Icon::Warning);
    EXPECT_EQ(log.Box(1), "Протокол не сохранён:\n" + path + ": Not a directory");
    // The file in the way keeps its one byte.
    EXPECT_EQ(fixtures::ReadFileBytes(regular), "x");
}

TEST(ProtocolFlow, AFieldWithoutANumberRefusesTheProtocol) {
    auto profile = Profile::Demo();
    MessageLog log;
    Driver d;
    PathAnswer chosen(QString::fromStdString(profile->home.Dir().Path() + "/протокол.pdf"));
    // Text without a number in the IDC_NAV field makes the protocol refuse before the question or
    // the chooser.
    d.Paste(IDC_NAV, "abc");
    d.Click(IDC_PROTOCOL);
    ASSERT_EQ(log.boxes.size(), 1u) << "refused before anything is asked";
    EXPECT_EQ(log.boxes.back().text.toStdString(),
              "Протокол не составлен: не во всех полях стоят допустимые числа; исправьте поле, отмеченное красным.");
    EXPECT_TRUE(chosen.suggestions.empty());
    EXPECT_FALSE(fs::exists(profile->home.Dir().Path() + "/протокол.pdf"));
}

TEST(ProtocolFlow, PrintsThroughThePrintDialogOntoTheChosenPrinter) {
    auto profile = Profile::Demo();
    MessageLog log;
    Driver d;
    log.answer = [](const ChoiceBox&) { return kPrint; };
    const std::string printed = profile->home.Dir().Path() + "/printed.pdf";
    int dialogs = 0;
    // Counts the print dialogs and checks the printer comes set to A4 portrait; the first call
    // returns false as a closed dialog, the second sends the print into a PDF file so its text can
    // be checked.
    const PrintSetup previous = SetPrintSetup([&](QWidget*, QPrinter& printer) {
        ++dialogs;
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
        if (dialogs == 1) return false;  // the operator closes the print dialog
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(printed));
        return true;
    });
    d.Click(IDC_PROTOCOL);
    // The closed print dialog leaves no output.
    EXPECT_FALSE(fs::exists(printed));
    d.Click(IDC_PROTOCOL);
    // Restores the print setup in place before the test, so later tests get it back.
    SetPrintSetup(previous);
    EXPECT_EQ(dialogs, 2);
    ExpectDemoProtocol(printed, *profile);
    // Printing shows no message of its own: the two boxes are the two questions.
    EXPECT_EQ(log.boxes.size(), 2u) << "only the questions";
}

}  // namespace
