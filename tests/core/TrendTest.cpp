/*
 * Tests the trend checks on a method's calibration coefficients. AnalyseTrend builds
 * individuals-chart limits for each point from the points before it within a trailing window. Its
 * centre is the mean and σ̂ the mean moving range over 1.128, and it reports each rule firing with
 * index and side. JudgeAgainstTrend judges one new value against a history. JudgeTrend folds the
 * result into a CalibrationQuality as a remark or a refusal, and the trend settings come from the
 * machine hive. StableBase and After build the series the cases extend.
 */
#include "core/Trend.h"

#include "core/Quality.h"

#include "support/SettingsHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

using core::TrendFiring;
using core::TrendRule;

// Twenty calibrations alternating 10 and 11: centre 10.5, every moving range 1, so
// σ̂ = 1 / 1.128 = 0.8865; 1σ̂ 9.613 … 11.387, warning 8.727 … 12.273, action 7.84 … 13.16.
std::vector<double> StableBase() {
    std::vector<double> v;
    for (int i = 0; i < 10; ++i) v.insert(v.end(), {10, 11});
    return v;
}

// The tail starts at index 20, right after the twenty-point base.
std::vector<double> After(std::vector<double> tail) {
    std::vector<double> v = StableBase();
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
}

// Flattens firings to (rule, index, side) tuples, side being 1 above the centre and -1 below.
std::vector<std::tuple<TrendRule, std::size_t, int>> Firings(const std::vector<double>& values, std::size_t window = 20) {
    std::vector<std::tuple<TrendRule, std::size_t, int>> out;
    for (const TrendFiring& f : core::AnalyseTrend(values, window).firings) out.emplace_back(f.rule, f.index, f.side);
    return out;
}

TEST(Trend, LimitsOfAStableSeries) {
    const core::TrendAnalysis a = core::AnalyseTrend(StableBase());
    // next holds the limits a value after the whole series would be judged against; basis counts
    // the points behind them.
    ASSERT_TRUE(a.next);
    EXPECT_DOUBLE_EQ(a.next->centre, 10.5);
    EXPECT_DOUBLE_EQ(a.next->sigma, 1 / 1.128);
    EXPECT_DOUBLE_EQ(a.next->warningHigh, 10.5 + 2 / 1.128);
    EXPECT_DOUBLE_EQ(a.next->actionLow, 10.5 - 3 / 1.128);
    EXPECT_EQ(a.next->basis, 20u);
    // The sixth point is the first with a basis of five: 10, 11, 10, 11, 10.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_FALSE(a.pointLimits[i]) << i;
    ASSERT_TRUE(a.pointLimits[5]);
    // Limits for a point come only from points before it, and five are needed: 10, 11, 10, 11, 10
    // give 52 / 5 = 10.4.
    EXPECT_DOUBLE_EQ(a.pointLimits[5]->centre, 10.4);
    EXPECT_EQ(a.pointLimits[5]->basis, 5u);
    EXPECT_TRUE(a.firings.empty());
}

// Each series was worked by hand (point by point against the limits of the twenty before it,
// which the earlier points of the tail move: e.g. at index 22 of "two of three" the basis holds
// 12.9 and 10.5, centre 10.62, σ̂ 0.9938, warning above 12.608).
TEST(Trend, EachRuleFiresWhereWorkedOutByHand) {
    const auto A = TrendRule::BeyondAction, T = TrendRule::TwoOfThree, F = TrendRule::FourOfFive,
               E = TrendRule::EightOnOneSide;
    struct Case {
        const char* what;
        std::vector<double> values;
        std::vector<std::tuple<TrendRule, std::size_t, int>> firings;
    };
    // 14 passes the action limit 13.16 at index 20, and 6.5 falls below 7.84. A single 12.9 fires
    // nothing; the second at 22 does. The ninth point below the centre fires again. The 30 at
    // index 4 has only four points before it. The NaN at 20 is skipped, neither fired on nor
    // counted in later bases.
    const Case cases[] = {
        {"stable: eight more of the same", After({10, 11, 10, 11, 10, 11, 10, 11}), {}},
        {"one point above the action limit", After({14}), {{A, 20, 1}}},
        {"one point below the action limit", After({6.5}), {{A, 20, -1}}},
        {"two of three above the warning limit", After({12.9, 10.5, 12.9}), {{T, 22, 1}}},
        {"two beyond opposite warning limits are no rule", After({12.9, 8.3}), {}},
        {"four of five above 1 sigma", After({11.6, 11.5, 10.2, 11.6, 11.7}), {{F, 24, 1}}},
        {"eight below the centre, and the ninth again", After({10.2, 10.2, 10.2, 10.2, 10.2, 10.2, 10.2, 10.2, 10.2}),
         {{E, 27, -1}, {E, 28, -1}}},
        {"seven below the centre are not eight", After({10.2, 10.2, 10.2, 10.2, 10.2, 10.2, 10.2}), {}},
        {"fewer than five before a point: no limits, nothing fires", {10, 11, 10, 11, 30}, {}},
        {"a point that is no number is not judged and not counted",
         After({std::numeric_limits<double>::quiet_NaN(), 10, 11}), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Firings(c.values), c.firings) << c.what;
}

TEST(Trend, TheWindowBoundsTheBasis) {
    // With a window of five the limits after 10, 11, 10, 11, 10, 11 come from 11, 10, 11, 10, 11.
    const core::TrendAnalysis a = core::AnalyseTrend(std::vector<double>{10, 11, 10, 11, 10, 11}, 5);
    ASSERT_TRUE(a.next);
    EXPECT_DOUBLE_EQ(a.next->centre, 10.6);
    EXPECT_EQ(a.next->basis, 5u);
    EXPECT_FALSE(core::AnalyseTrend(std::vector<double>{10, 11, 10, 11}).next) << "four points give no limits";
}

TEST(Trend, TheCurrentValueIsJudgedAgainstTheHistory) {
    const std::vector<double> history = After({12.9, 10.5});
    // The new value is judged as the point after the history, index history.size(); 12.9 after
    // 12.9 and 10.5 makes two of three.
    const std::vector<TrendFiring> f = core::JudgeAgainstTrend(history, 12.9);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].rule, TrendRule::TwoOfThree);
    EXPECT_EQ(f[0].index, history.size());
    EXPECT_TRUE(core::JudgeAgainstTrend(history, 10.5).empty());
    EXPECT_TRUE(core::JudgeAgainstTrend({}, 10).empty()) << "no history";
}

TEST(Trend, SettingsComeFromTheMachineHive) {
    fixtures::SettingsHome home;
    // Defaults with no hive are a 20-point window and a warning rather than a refusal.
    EXPECT_EQ(core::ReadTrendPoints(), 20u) << "no machine hive";
    EXPECT_FALSE(core::ReadTrendRefusesBeyondAction());
    struct Case {
        const char* points;
        const char* action;
        std::size_t expectedPoints;
        bool refuses;
    };
    // "30" and "5" are taken; "4", "12x" and a dword fall back to 20. "refuse" matches regardless
    // of case, but not with a trailing space and not when empty.
    const Case cases[] = {
        {"\"30\"", "\"refuse\"", 30, true}, {"\"5\"", "\"Refuse\"", 5, true},
        {"\"4\"", "\"warn\"", 20, false},   {"\"12x\"", "\"\"", 20, false},
        {"dword:0000001e", "\"refuse \"", 20, false},
    };
    for (const Case& k : cases) {
        home.WriteMachineHive(std::string("Windows Registry Editor Version 5.00\n\n"
                                          "[HKEY_LOCAL_MACHINE\\Software\\Tarnwick\\Velmora\\Ostrel]\n"
                                          "\"TrendPoints\"=") +
                              k.points + "\n\"TrendAction\"=" + k.action + "\n");
        EXPECT_EQ(core::ReadTrendPoints(), k.expectedPoints) << k.points;
        EXPECT_EQ(core::ReadTrendRefusesBeyondAction(), k.refuses) << k.action;
    }
}

}  // namespace

namespace {

// An accepted calibration with one remark already, as JudgeCalibration would leave it.
core::CalibrationQuality AcceptedWithRemark() {
    core::CalibrationQuality q;
    q.accepted = true;
    q.reasons.push_back({.kind = core::CalibrationProblem::Kind::NotCalibrationRun, .fraction = 0.1, .name = "x"});
    q.problems.push_back(core::RussianText(core::ProblemMessage(q.reasons.back())));
    return q;
}

TEST(TrendVerdict, ARuleIsAWarningUnlessTheLabRefusesBeyondAction) {
    using Kind = core::CalibrationProblem::Kind;
    // Judged against the stable base, 14 lies beyond the action limit 10.5 + 3 / 1.128 = 13.1596.
    core::TrendReading reading{.state = core::TrendReading::State::Read, .history = StableBase()};
    {
        // By default the firing is a warning: the calibration stays accepted, the reason follows
        // the existing remark, and a reason is asked of the user.
        core::CalibrationQuality q = AcceptedWithRemark();
        core::JudgeTrend(q, 14, reading);
        EXPECT_TRUE(q.accepted);
        ASSERT_EQ(q.reasons.size(), 2u);
        EXPECT_EQ(q.reasons[1].kind, Kind::TrendRuleFired);
        EXPECT_EQ(q.problems[1], "Тренд метода: средний коэффициент 14 за границей действия 13.1596");
        EXPECT_TRUE(core::TrendAsksForReason(q));
        EXPECT_FALSE(q.trend.refuses);
        const auto json = nlohmann::json::parse(core::TrendVerdictJson(q.trend));
        EXPECT_EQ(json["rules"], nlohmann::json::array({"beyond-action"}));
        EXPECT_EQ(json["points"], 20);
        EXPECT_DOUBLE_EQ(json["centre"].get<double>(), 10.5);
    }
    reading.refuseBeyondAction = true;
    {
        // With refuseBeyondAction set, the same firing rejects the calibration and its reason goes
        // first, ahead of the earlier remark.
        core::CalibrationQuality q = AcceptedWithRemark();
        core::JudgeTrend(q, 14, reading);
        EXPECT_FALSE(q.accepted);
        EXPECT_TRUE(q.trend.refuses);
        EXPECT_EQ(q.reasons.front().kind, Kind::TrendRuleFired) << "a refusal comes before the remarks";
    }
    {
        core::CalibrationQuality q = AcceptedWithRemark();
        // 10.5 is the centre itself, so nothing fires, no reason is added and none is asked.
        core::JudgeTrend(q, 10.5, reading);
        EXPECT_TRUE(q.accepted);
        EXPECT_EQ(q.reasons.size(), 1u);
        EXPECT_FALSE(core::TrendAsksForReason(q));
    }
}

TEST(TrendVerdict, AnUnreachableRegisterIsARemarkWithItsReason) {
    core::CalibrationQuality q = AcceptedWithRemark();
    // A register that could not be read still leaves the calibration accepted, adds a remark
    // carrying the error text, and marks the verdict as not judged.
    core::JudgeTrend(q, 10, {.state = core::TrendReading::State::Unreachable, .error = "unable to open database file"});
    EXPECT_TRUE(q.accepted);
    ASSERT_EQ(q.problems.size(), 2u);
    EXPECT_EQ(q.problems[1], "Тренд метода не оценён: unable to open database file");
    EXPECT_EQ(nlohmann::json::parse(core::TrendVerdictJson(q.trend)),
              (nlohmann::json{{"judged", false}, {"reason", "unable to open database file"}}));
    EXPECT_FALSE(core::TrendAsksForReason(q));
}

}  // namespace
