// The main dialog judges the calibration against the chosen method's trend in the register.
#include "DialogDriver.h"

#include "core/CalibrationRecord.h"
#include "core/Register.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace {

using namespace apptest;
using namespace resources;
using Json = nlohmann::json;

// True when part occurs anywhere in text.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The demo's average K̄, as the dialog computes it.
double DemoAverage() {
    // A Driver of its own is built just to read K̄ and destroyed on return, so the test's Driver
    // is made afresh after the history is written.
    Driver d;
    return d.dialog->State().averageCoefficient;
}

// Twenty written calibrations of "Этанол" alternating 0.5 K̄ and 0.51 K̄: today's K̄ lies far
// beyond the action limit.
void WriteHistoryBelow(double average) {
    // An ASSERT here returns only from this helper; the calling test goes on without the history.
    auto opened = core::Register::Open(core::ConfiguredRegisterLocation());
    ASSERT_TRUE(opened) << opened.error;
    for (int i = 0; i < 20; ++i) {
        // With K̄ = 2.0 the history alternates 1.0 and 1.02, mean 1.01 with a very small spread,
        // so today's 2.0 lies far above it.
        const double k = average * (i % 2 == 0 ? 0.5 : 0.51);
        // Each entry is an audit line as JSON, turned into a record by RecordOfAuditLine; the ids
        // run h0 to h19 and the time is the same for all.
        const std::string line = Json{{"time", "2026-12-01T08:00:00Z"}, {"user", "anna"}, {"host", "lab-3"},
                                      {"action", "save-method"}, {"method", "Этанол"}, {"outcome", "written"},
                                      {"new", k}, {"average", k}, {"quality", {{"accepted", true}}},
                                      {"id", "h" + std::to_string(i)}, {"prev", "0"}}
                                     .dump();
        ASSERT_TRUE((*opened.value)->Insert(*core::RecordOfAuditLine(line)));
    }
}

void AddMachineValue(const Profile& p, const std::string& name, const std::string& value) {
    // Appends a string value under the program's machine key in the demo's registry file; each
    // call writes its own section header, so values accumulate.
    std::ofstream(p.demo.machineConfig + "/Tarnwick/registry.reg", std::ios::app)
        << "\n[HKEY_LOCAL_MACHINE\\Software\\Tarnwick\\Velmora\\Ostrel]\n\"" << name << "\"=\"" << value << "\"\n";
}

TEST(TrendVerdict, ARuleThatFiresIsAWarningAndTheWriteAsksForAReason) {
    auto profile = Profile::Demo();
    WriteHistoryBelow(DemoAverage());
    MessageLog log;
    Driver d;
    // A fired trend rule leaves the quality accepted by default and is named in the verdict
    // label's tooltip.
    EXPECT_TRUE(d.dialog->Quality().accepted);
    EXPECT_TRUE(Contains(d.Control<QLabel>(IDC_VERDICT)->toolTip().toStdString(), "за границей действия"))
        << d.Control<QLabel>(IDC_VERDICT)->toolTip().toStdString();

    // With an empty reason the save logs two boxes, the confirmation and the refusal, after one
    // question.
    log.typed = QString();  // an empty reason writes nothing
    d.Click(IDC_SAVE_TO_METHOD);
    ASSERT_EQ(log.boxes.size(), 2u);
    EXPECT_TRUE(Contains(log.Box(0), "Тренд метода: средний коэффициент")) << "named in the confirmation";
    ASSERT_EQ(log.questions.size(), 1u);
    EXPECT_TRUE(Contains(log.Box(1), "причина записи не указана")) << log.Box(1);

    // With a reason, boxes 2 and 3 are the new confirmation and the success message.
    log.typed = QStringLiteral("новая колонка");
    d.Click(IDC_SAVE_TO_METHOD);
    ASSERT_EQ(log.boxes.size(), 4u);
    EXPECT_TRUE(Contains(log.Box(3), "Коэффициент записан в метод «Этанол».")) << log.Box(3);
    auto opened = core::Register::Open(core::ConfiguredRegisterLocation());
    ASSERT_TRUE(opened);
    // The newest record of the method carries the reason and, in its JSON body, the fired rule and
    // the 20 history points judged.
    const auto listed = (*opened.value)->List({.method = "Этанол", .since = "", .limit = 1});
    ASSERT_TRUE(listed && listed.value->size() == 1u) << listed.error;
    EXPECT_EQ(listed.value->back().reason, "новая колонка");
    const Json body = Json::parse(listed.value->back().body);
    EXPECT_EQ(body["trendVerdict"]["rules"], Json::array({"beyond-action"}));
    EXPECT_EQ(body["trendVerdict"]["points"], 20);
}

TEST(TrendVerdict, TheLabMayRefuseAPointBeyondTheActionLimits) {
    auto profile = Profile::Demo();
    WriteHistoryBelow(DemoAverage());
    // With TrendAction set to refuse, the same point makes the quality not accepted, and the save
    // is refused with one box, no reason asked and the method file unchanged byte for byte.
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

TEST(TrendVerdict, AnUnreachableRegisterIsSaidWithItsReasonAndIsNoCalculationFailure) {
    auto profile = Profile::Demo();
    // A PostgreSQL server whose socket folder does not exist: the connection fails at once.
    AddMachineValue(*profile, "Register", "host=" + profile->home.Dir().Path() + "/no-server dbname=ostrel");
    Driver d;
    // An unreachable register does not spoil the calculation: K̄ is still computed and the failure
    // is only the last listed problem.
    EXPECT_TRUE(d.dialog->Quality().accepted);
    EXPECT_GT(d.dialog->State().averageCoefficient, 0);
    ASSERT_FALSE(d.dialog->Quality().problems.empty());
    EXPECT_TRUE(Contains(d.dialog->Quality().problems.back(), "Тренд метода не оценён: "))
        << d.dialog->Quality().problems.back();
}

}  // namespace
