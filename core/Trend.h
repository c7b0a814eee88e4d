#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

// The control chart of a method's calibrations: the average coefficients K̄ of its accepted,
// written calibrations, oldest first, as an individuals chart. A coefficient that drifts is a
// column ageing or a standard going off long before any one calibration fails its own spread
// limit, so each new K̄ is weighed against the ones before it.
//
// The limits of a point are made from its basis: the last `window` finite values before it
// (fewer when fewer exist). With fewer than kMinimumBasis values in the basis the point has no
// limits ("мало данных") and is not judged. Otherwise:
//   centre = mean of the basis;
//   σ̂      = mean of the basis's moving ranges |xⱼ − xⱼ₋₁| (consecutive basis values) / 1.128;
//   warning limits centre ± 2σ̂, action limits centre ± 3σ̂.
// Every point is classed against its own limits only; a limit is crossed when the value is
// strictly beyond it, and a value exactly on the centre line is on neither side. A value that is
// not finite has no limits, is on no side, crosses nothing and is left out of every basis.
//
// The rules. Each fires at a point i that is itself one of the points the rule counts; its window
// is point i and the points just before it in the series (not only the finite ones):
//   BeyondAction    — point i beyond an action limit (window: i alone);
//   TwoOfThree      — at least 2 of points i−2, i−1, i beyond the same warning limit;
//   FourOfFive      — at least 4 of points i−4 … i beyond centre ± σ̂ on the same side;
//   EightOnOneSide  — points i−7 … i all on the same side of their centre lines.
// A window that would reach before the first point does not exist: the rule is not judged there.
// A rule fires again at every later point that still meets it (nine points on one side fire
// EightOnOneSide at the eighth and the ninth). `side` is +1 above the centre, −1 below.
//
// Plain arithmetic; no thread, file or window. The result depends only on the arguments.
namespace core {

inline constexpr std::size_t kDefaultTrendPoints = 20;
inline constexpr std::size_t kMinimumBasis = 5;
// d₂ for moving ranges of two: E|x₁ − x₂| = 1.128 σ for normal values.
inline constexpr double kMovingRangeD2 = 1.128;

struct TrendLimits {
    double centre = 0;
    double sigma = 0;  // σ̂; 0 when the basis does not vary
    double warningLow = 0, warningHigh = 0;
    double actionLow = 0, actionHigh = 0;
    std::size_t basis = 0;  // how many values the limits were made from
};

enum class TrendRule { BeyondAction, TwoOfThree, FourOfFive, EightOnOneSide };

struct TrendFiring {
    TrendRule rule = TrendRule::BeyondAction;
    std::size_t index = 0;  // the point where it fires
    int side = 0;           // +1 above the centre line, −1 below
};

struct TrendAnalysis {
    // Point by point: its limits; nothing where the point is not judged.
    std::vector<std::optional<TrendLimits>> pointLimits;
    // The limits the next value would be judged against (from the last `window` finite values of
    // the series); nothing when there are fewer than kMinimumBasis.
    std::optional<TrendLimits> next;
    // Every firing, by index, then in the order of TrendRule.
    std::vector<TrendFiring> firings;
};

// The rule's code in machine-readable output: "beyond-action", "two-of-three", "four-of-five",
// "eight-on-one-side".
const char* TrendRuleCode(TrendRule rule);

// The longest window of a rule, less the point judged: to judge a new value exactly as the whole
// series would, the newest window + kTrendRuleReach values before it are enough.
inline constexpr std::size_t kTrendRuleReach = 7;

// `window` 0 is taken as kDefaultTrendPoints.
TrendAnalysis AnalyseTrend(std::span<const double> values, std::size_t window = kDefaultTrendPoints);

// The rules a new value fires when appended to `history`: the firings at its index.
std::vector<TrendFiring> JudgeAgainstTrend(std::span<const double> history, double current,
                                           std::size_t window = kDefaultTrendPoints);

// The lab's settings, per machine beside MaxSpread (see ReadMaxSpread in core/Quality.h); reads
// only, never creates a key.
// "TrendPoints": a string holding a whole number ≥ kMinimumBasis; kDefaultTrendPoints otherwise.
std::size_t ReadTrendPoints();
// "TrendAction": "refuse" (any case) makes a point beyond the action limits refuse the write;
// anything else, or nothing, leaves every rule a warning.
bool ReadTrendRefusesBeyondAction();

}  // namespace core
