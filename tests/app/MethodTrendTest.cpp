// The main dialog judges the calibration against the chosen method's trend in the register, and
// "История…" shows the method's records and control chart.
#include "DialogDriver.h"

#include "app/HistoryWindow.h"
#include "chart/AutoCtrl.h"

#include "core/CalibrationRecord.h"
#include "core/Register.h"

#include <nlohmann/json.hpp>

#include <QPlainTextEdit>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

namespace {

using namespace apptest;
using namespace resources;
using Json = nlohmann::json;

// Plain substring test; an empty `part` always matches, because find of an empty string returns 0.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The demo's average K̄, as the dialog computes it.
double DemoAverage() {
    // A whole settled Driver is built so the value comes from a finished pass. It is destroyed on
    // return, which waits for its register reads before the caller writes history into the same
    // register.
    Driver d;
    return d.dialog->State().averageCoefficient;
}

// Twenty written calibrations of "Этанол" alternating 0.5 K̄ and 0.51 K̄: today's K̄ lies far
// beyond the action limit.
void WriteHistoryBelow(double average) {
    // The register is opened where the current settings point, so this must run after
    // Profile::Demo has set the environment, as every caller here does.
    auto opened = core::Register::Open(core::ConfiguredRegisterLocation());
    ASSERT_TRUE(opened) << opened.error;
    for (int i = 0; i < 20; ++i) {
        // Example: with an average of 2.0, k alternates 1.0 and 1.02, so twenty points sit around
        // 0.505 K̄ with a tiny spread and today's K̄ lies nearly twice the centre.
        const double k = average * (i % 2 == 0 ? 0.5 : 0.51);
        // Each record is one audit-trail line, turned into a register record. Only "id" differs
        // between them; time, method and outcome are the same throughout.
        const std::string line = Json{{"time", "2026-12-01T08:00:00Z"}, {"user", "anna"}, {"host", "lab-3"},
                                      {"action", "save-method"}, {"method", "Этанол"}, {"outcome", "written"},
                                      {"new", k}, {"average", k}, {"quality", {{"accepted", true}}},
                                      {"id", "h" + std::to_string(i)}, {"prev", "0"}}
                                     .dump();
        // An ASSERT inside a void helper returns from the helper only; the calling test goes on.
        ASSERT_TRUE((*opened.value)->Insert(*core::RecordOfAuditLine(line)));
    }
}

// std::ios::app keeps the hive's existing values. The temporary stream is closed at the end of the
// statement, so the value is on disk before a Driver reads the settings.
void AddMachineValue(const Profile& p, const std::string& name, const std::string& value) {
    std::ofstream(p.demo.machineConfig + "/Tarnwick/registry.reg", std::ios::app)
        << "\n[HKEY_LOCAL_MACHINE\\Software\\Tarnwick\\Velmora\\Ostrel]\n\"" << name << "\"=\"" << value << "\"\n";
}

// Two save attempts in a row. The first, with an empty reason, ends with the confirmation and a
// refusal. The second, with a reason, ends with the confirmation and the outcome. The register
// record then carries the reason and the fired rule.
TEST(TrendVerdict, ARuleThatFiresIsAWarningAndTheWriteAsksForAReason) {
    auto profile = Profile::Demo();
    WriteHistoryBelow(DemoAverage());
    MessageLog log;
    Driver d;
    EXPECT_TRUE(d.dialog->Quality().accepted);
    EXPECT_TRUE(Contains(d.Control<QLabel>(IDC_VERDICT)->toolTip().toStdString(), "за границей действия"))
        << d.Control<QLabel>(IDC_VERDICT)->toolTip().toStdString();

    // An optional holding an empty string, not nullopt: the question is answered, but with no
    // words, and that still counts as no reason.
    log.typed = QString();  // an empty reason writes nothing
    d.Click(IDC_SAVE_TO_METHOD);
    // Box 0 is the confirmation naming the trend; box 1 is the refusal after the empty reason.
    ASSERT_EQ(log.boxes.size(), 2u);
    EXPECT_TRUE(Contains(log.Box(0), "Тренд метода: средний коэффициент")) << "named in the confirmation";
    ASSERT_EQ(log.questions.size(), 1u);
    EXPECT_TRUE(Contains(log.Box(1), "причина записи не указана")) << log.Box(1);

    log.typed = QStringLiteral("новая колонка");
    d.Click(IDC_SAVE_TO_METHOD);
    // The second attempt adds box 2, the confirmation, and box 3, the outcome.
    ASSERT_EQ(log.boxes.size(), 4u);
    EXPECT_TRUE(Contains(log.Box(3), "Коэффициент записан в метод «Этанол».")) << log.Box(3);
    auto opened = core::Register::Open(core::ConfiguredRegisterLocation());
    ASSERT_TRUE(opened);
    // One record of the method is asked for; the test expects it to be the write just made, with
    // its typed reason.
    const auto listed = (*opened.value)->List({.method = "Этанол", .since = "", .limit = 1});
    ASSERT_TRUE(listed && listed.value->size() == 1u) << listed.error;
    EXPECT_EQ(listed.value->back().reason, "новая колонка");
    const Json body = Json::parse(listed.value->back().body);
    EXPECT_EQ(body["trendVerdict"]["rules"], Json::array({"beyond-action"}));
    // 20 counts the history written above; today's calibration is not among the points.
    EXPECT_EQ(body["trendVerdict"]["points"], 20);
}

// With TrendAction set to "refuse", the same far-off point makes the calibration not accepted. The
// save is refused with a single box, no reason is asked for, and the method file keeps every byte.
TEST(TrendVerdict, TheLabMayRefuseAPointBeyondTheActionLimits) {
    auto profile = Profile::Demo();
    WriteHistoryBelow(DemoAverage());
    // Added before the Driver starts, so the dialog reads the value when it is built.
    AddMachineValue(*profile, "TrendAction", "refuse");
    const std::string before = fixtures::ReadFileBytes(profile->demo.MethodFile("Этанол"));
    MessageLog log;
    Driver d;
    EXPECT_FALSE(d.dialog->Quality().accepted);
    d.Click(IDC_SAVE_TO_METHOD);
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_TRUE(Contains(log.Box(0), "лаборатория запрещает такую запись")) << log.Box(0);
    EXPECT_TRUE(log.questions.empty());
    EXPECT_EQ(fixtures::ReadFileBytes(profile->demo.MethodFile("Этанол")), before);
}

// A register that cannot be reached leaves the calibration accepted and its average positive. Only
// a last problem saying the trend was not judged is added.
TEST(TrendVerdict, AnUnreachableRegisterIsSaidWithItsReasonAndIsNoCalculationFailure) {
    auto profile = Profile::Demo();
    // A PostgreSQL server whose socket folder does not exist: the connection fails at once.
    AddMachineValue(*profile, "Register", "host=" + profile->home.Dir().Path() + "/no-server dbname=ostrel");
    Driver d;
    EXPECT_TRUE(d.dialog->Quality().accepted);
    EXPECT_GT(d.dialog->State().averageCoefficient, 0);
    ASSERT_FALSE(d.dialog->Quality().problems.empty());
    EXPECT_TRUE(Contains(d.dialog->Quality().problems.back(), "Тренд метода не оценён: "))
        << d.dialog->Quality().problems.back();
}

// Returns null when no window opened, after a failed expectation, so callers must ASSERT on the
// result. It waits up to 10 s for Read() to become true.
CHistoryWindow* OpenHistory(Driver& d) {
    d.Click(IDC_HISTORY);
    CHistoryWindow* window = d.dialog->History();
    EXPECT_NE(window, nullptr);
    if (window) {
        EXPECT_TRUE(QTest::qWaitFor([window] { return window->Read(); }, 10000));
    }
    return window;
}

// The register holds twenty accepted records plus one not accepted with a later time, giving 21
// rows. The later record is the last row, and its columns are checked one by one.
TEST(HistoryWindow, ShowsTheRecordsTheChartAndARecordWhole) {
    auto profile = Profile::Demo();
    const double average = DemoAverage();
    WriteHistoryBelow(average);
    {
        auto opened = core::Register::Open(core::ConfiguredRegisterLocation());
        ASSERT_TRUE(opened);
        const std::string refused = Json{{"time", "2026-12-02T09:30:00Z"}, {"user", "boris"}, {"host", "lab-3"},
                                         {"action", "save-method"}, {"method", "Этанол"}, {"outcome", "written"},
                                         {"new", 2.0}, {"average", 2.0}, {"reason", "контроль"},
                                         {"quality", {{"accepted", false}, {"rsd", 1.25}, {"spread", 30.5}}},
                                         {"id", "r1"}, {"prev", "0"}}
                                        .dump();
        ASSERT_TRUE((*opened.value)->Insert(*core::RecordOfAuditLine(refused)));
    }
    Driver d;
    CHistoryWindow* window = OpenHistory(d);
    ASSERT_TRUE(window);
    QTreeWidget* table = window->Records();
    ASSERT_EQ(table->topLevelItemCount(), 21);
    const QTreeWidgetItem* last = table->topLevelItem(20);
    EXPECT_EQ(last->text(1), "boris");
    EXPECT_EQ(last->text(2), "2");
    EXPECT_EQ(last->text(3), "1.25");
    EXPECT_EQ(last->text(4), "30.5");
    EXPECT_EQ(last->text(5), "не принята");
    EXPECT_EQ(last->text(6), "записано");
    EXPECT_EQ(last->text(7), "контроль");
    // Day.month.year; only the start is checked.
    EXPECT_TRUE(last->text(0).startsWith("02.12.2026")) << last->text(0).toStdString();

    // Twenty points and today's calibration, far beyond the action limit: its point is red and
    // the rule fires there.
    const core::TrendAnalysis& analysis = window->Analysis();
    // The 21 limits match twenty plotted points plus today's, so the record that was not accepted
    // is not among the points.
    ASSERT_EQ(analysis.pointLimits.size(), 21u);
    ASSERT_FALSE(analysis.firings.empty());
    // Index 20 is the last position, today's calibration after the twenty history points.
    EXPECT_EQ(analysis.firings.back().index, 20u);
    EXPECT_EQ(window->Chart()->chart.GetSeries(kTrendCurrentSeries).count, 1);
    EXPECT_EQ(window->Chart()->chart.GetSeries(kTrendFiredSeries).count, 1);
    EXPECT_EQ(window->Chart()->chart.GetSeries(kTrendPointSeries).count, 20);
    EXPECT_TRUE(window->Status()->text().startsWith("Центр")) << window->Status()->text().toStdString();

    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect row = table->visualItemRect(last);
    // The single click selects the row first; the double-click then opens the record view.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row.center());
    QApplication::processEvents();
    ASSERT_NE(window->RecordView(), nullptr);
    const std::string body = window->RecordView()->toPlainText().toStdString();
    // The record is shown as JSON indented by two spaces, so the reason stands on its own line.
    EXPECT_TRUE(Contains(body, "\n  \"reason\": \"контроль\"")) << body;
}

// Opening the history of a method with no records shows an empty table and "Мало данных". The read
// creates no data folder.
TEST(HistoryWindow, AMethodWithoutCalibrationsHasTooFewData) {
    auto profile = Profile::Demo();
    Driver d;
    CHistoryWindow* window = OpenHistory(d);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Records()->topLevelItemCount(), 0);
    EXPECT_TRUE(window->Status()->text().startsWith("Мало данных")) << window->Status()->text().toStdString();
    EXPECT_FALSE(std::filesystem::exists(profile->home.OstrelData())) << "a read makes no register";
}

}  // namespace
