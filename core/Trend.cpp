/*
 * Builds the individuals control chart described in Trend.h. AnalyseTrend first walks the series
 * to give each finite point limits from the finite values before it. It then walks the series
 * again, testing each point against the four rules using those per-point limits. JudgeAgainstTrend
 * appends a new value and keeps only the firings at its index. The two Read functions turn
 * per-machine setting strings into the window size and the action policy, falling back to defaults
 * on anything they cannot use.
 */
#include "core/Trend.h"

#include "core/Settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace core {

namespace {

// These are the names of the per-machine setting values read below; "refuse" is compared after
// lowercasing.
constexpr const char* kTrendPointsValue = "TrendPoints";
constexpr const char* kTrendActionValue = "TrendAction";
constexpr const char* kRefuse = "refuse";

// Multiples of σ̂ for the warning and action lines; RuleSigmas maps each rule to one of these, or
// to 1 or 0.
constexpr double kWarningSigmas = 2;
constexpr double kActionSigmas = 3;

// A windowed rule fires when at least `needed` of the `length` points ending at the judged one are
// beyond the rule's line, on the judged point's side.
struct RuleShape {
    TrendRule rule;
    std::size_t length;  // the window: the point judged and length − 1 before it
    std::size_t needed;  // how many of them must count
};
// BeyondAction is absent here because it needs no window; AnalyseTrend tests it on its own.
constexpr RuleShape kWindowRules[] = {
    {TrendRule::TwoOfThree, 3, 2},
    {TrendRule::FourOfFive, 5, 4},
    {TrendRule::EightOnOneSide, 8, 8},
};

// Worked example: the basis 10, 12, 11, 13, 14 gives centre 12 and moving ranges 2, 1, 2, 1 with
// mean 1.5. Then σ̂ = 1.5 / 1.128 ≈ 1.33, and the action limits are ≈ 8.01 and 15.99. A basis
// always has at least kMinimumBasis values, so size − 1 is never zero.
std::optional<TrendLimits> LimitsOf(std::span<const double> basis) {
    if (basis.size() < kMinimumBasis) return std::nullopt;
    TrendLimits l;
    l.basis = basis.size();
    double sum = 0;
    for (double v : basis) sum += v;
    l.centre = sum / static_cast<double>(basis.size());
    double ranges = 0;
    for (std::size_t j = 1; j < basis.size(); ++j) ranges += std::fabs(basis[j] - basis[j - 1]);
    l.sigma = ranges / static_cast<double>(basis.size() - 1) / kMovingRangeD2;
    l.warningLow = l.centre - kWarningSigmas * l.sigma;
    l.warningHigh = l.centre + kWarningSigmas * l.sigma;
    l.actionLow = l.centre - kActionSigmas * l.sigma;
    l.actionHigh = l.centre + kActionSigmas * l.sigma;
    // Coefficients near the largest doubles would overflow the sums: such limits mean nothing.
    if (!std::isfinite(l.actionLow) || !std::isfinite(l.actionHigh)) return std::nullopt;
    return l;
}

// Which side of the line centre + sigmas·σ̂ (on that side) a value is beyond: +1, −1 or 0.
int BeyondSide(double value, const std::optional<TrendLimits>& limits, double sigmas) {
    // A missing limit or a non-finite value puts the point on no side, so such points never count
    // toward any rule. With sigmas 0 the line is the centre itself, and a value exactly on it
    // gives 0.
    if (!limits || !std::isfinite(value)) return 0;
    if (value > limits->centre + sigmas * limits->sigma) return 1;
    if (value < limits->centre - sigmas * limits->sigma) return -1;
    return 0;
}

// EightOnOneSide uses 0 sigmas, so for that rule "beyond" means strictly above or strictly below
// the centre.
double RuleSigmas(TrendRule rule) {
    switch (rule) {
    case TrendRule::BeyondAction: return kActionSigmas;
    case TrendRule::TwoOfThree: return kWarningSigmas;
    case TrendRule::FourOfFive: return 1;
    case TrendRule::EightOnOneSide: return 0;
    }
    // Reached only for a value outside the enumeration.
    return 0;
}

}  // namespace

const char* TrendRuleCode(TrendRule rule) {
    switch (rule) {
    case TrendRule::BeyondAction: return "beyond-action";
    case TrendRule::TwoOfThree: return "two-of-three";
    case TrendRule::FourOfFive: return "four-of-five";
    case TrendRule::EightOnOneSide: return "eight-on-one-side";
    }
    return "?";
}

TrendAnalysis AnalyseTrend(std::span<const double> values, std::size_t window) {
    if (window == 0) window = kDefaultTrendPoints;
    TrendAnalysis a;
    a.pointLimits.reserve(values.size());
    // The finite values seen so far: each point's basis is the tail of this list.
    std::vector<double> finite;
    finite.reserve(values.size());
    // The basis is the last `window` finite values, or fewer when fewer exist. The span views
    // `finite` and is consumed by LimitsOf at once.
    auto tail = [&] {
        const std::size_t n = std::min(window, finite.size());
        return std::span<const double>(finite).last(n);
    };
    for (double v : values) {
        // Limits are made before v is appended, so a point never joins its own basis. A non-finite
        // point gets no limits and stays out of `finite`. For example, with window 20 the 26th
        // finite value is judged against finite values 6 to 25.
        a.pointLimits.push_back(std::isfinite(v) ? LimitsOf(tail()) : std::nullopt);
        if (std::isfinite(v)) finite.push_back(v);
    }
    // After the loop, the tail is the last `window` finite values of the whole series, which are
    // the limits a value appended next would be judged against.
    a.next = LimitsOf(tail());

    for (std::size_t i = 0; i < values.size(); ++i) {
        // This firing is pushed before the windowed rules, so the firings at one index follow
        // TrendRule's order.
        if (const int side = BeyondSide(values[i], a.pointLimits[i], kActionSigmas))
            a.firings.push_back({TrendRule::BeyondAction, i, side});
        for (const RuleShape& shape : kWindowRules) {
            // A window that would reach before index 0 is skipped; at i = 6, for instance,
            // EightOnOneSide (length 8) is not judged.
            if (i + 1 < shape.length) continue;
            const double sigmas = RuleSigmas(shape.rule);
            // The judged point must itself be beyond the line. Its side then fixes the side the
            // other points must match, each against its own limits.
            const int side = BeyondSide(values[i], a.pointLimits[i], sigmas);
            if (side == 0) continue;
            std::size_t count = 0;
            // The count includes point i. EightOnOneSide needs all 8, so a single point on its
            // centre line, or one without limits, breaks the run.
            for (std::size_t j = i + 1 - shape.length; j <= i; ++j)
                if (BeyondSide(values[j], a.pointLimits[j], sigmas) == side) ++count;
            if (count >= shape.needed) a.firings.push_back({shape.rule, i, side});
        }
    }
    return a;
}

std::vector<TrendFiring> JudgeAgainstTrend(std::span<const double> history, double current, std::size_t window) {
    // Copying the series puts the new value at index history.size(). Analysing the whole series
    // makes the judgement match a later AnalyseTrend of the same values.
    std::vector<double> values(history.begin(), history.end());
    values.push_back(current);
    TrendAnalysis a = AnalyseTrend(values, window);
    std::vector<TrendFiring> atCurrent;
    for (const TrendFiring& f : a.firings)
        if (f.index == history.size()) atCurrent.push_back(f);
    return atCurrent;
}

std::size_t ReadTrendPoints() {
    const std::string text = ReadMachineString(kTrendPointsValue);
    std::size_t points = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, points);
    // Empty text, trailing characters, a sign, overflow, or a value under kMinimumBasis all fall
    // back. So "4" and "20 " give kDefaultTrendPoints, while "30" gives 30.
    if (error != std::errc() || last != end || points < kMinimumBasis) return kDefaultTrendPoints;
    return points;
}

bool ReadTrendRefusesBeyondAction() {
    // Each byte is lowercased through unsigned char, so bytes above 127 do not reach tolower as
    // negative values; "Refuse" and "REFUSE" both match.
    std::string text = ReadMachineString(kTrendActionValue);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text == kRefuse;
}

}  // namespace core
