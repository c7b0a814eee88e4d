/*
 * Judges a finished calibration. JudgeCalibration fills a CalibrationQuality with statistics over
 * the coefficients of levels 1 to 4, a fit figure for the calibration points, the retention
 * agreement of both peaks and the acceptance flag. It then collects refusals before warnings and
 * turns each one into Russian text through ProblemMessage. JudgeTrend runs afterwards on the same
 * quality, adding trend firings and possibly withdrawing acceptance, while keeping reasons and
 * problems in step. Divisions go through Quotient, so a zero or NaN divisor yields NaN, which the
 * negated comparisons then treat as failing.
 */
#include "core/Quality.h"

#include "core/NumberText.h"
#include "core/ReadFailureMessage.h"
#include "core/Settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>

namespace core {

namespace {

constexpr const char* kMaxSpreadValue = "MaxSpread";
constexpr const char* kMaxRetentionShiftValue = "MaxRetentionShift";
// The components as the verdict names them.
constexpr const char* kEthanolName = "этанол";
constexpr const char* kStandardName = "изопропанол";
constexpr double kPercent = 100;
// Level 0 is the blank and has no coefficient. Levels 1 to 4 do, so with five levels
// kCoefficientLevels is 4.
constexpr int kFirstLevel = 1;
constexpr int kLastLevel = CalibrationTable::kLevelCount - 1;
constexpr int kCoefficientLevels = kLastLevel - kFirstLevel + 1;
// Figures inside the problem texts: enough to tell 15.04 % from 15 %.
constexpr int kProblemPrecision = 4;
// A coefficient and the trend's limits near it differ in their later digits.
constexpr int kTrendPrecision = 6;

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// a / b, and not a number when b is 0 or not a number (an infinite quotient would only hide that
// there was nothing to divide by).
double Quotient(double a, double b) { return b == 0 || std::isnan(b) ? kNotANumber : a / b; }

std::string Figure(double value, int precision = kProblemPrecision) { return SignificantText(value, precision); }

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The calibration point of a level in double precision: x the detector response relative to
// the internal standard, y the ethanol amount.
struct Point {
    double x, y;
};

// x is the blank-corrected ethanol area times the standard amount, divided by the standard area.
// For example, an area of 150 over a blank of 50, with a standard amount of 2 and a standard area
// of 100, gives x = (150 − 50) × 2 / 100 = 2.
Point CalibrationPoint(const Calibration& c, int k) {
    const CalibrationLevel& level = c.table[k];
    return {Quotient((level.ethanolArea - c.table[0].ethanolArea) * level.standardAmount, level.standardArea),
            level.ethanolAmount};
}

// Reads only the table and averageCoefficient, and writes deviations, rsd, spread, r2 and
// blankRatio. The average is taken as given and is not recomputed from the four coefficients.
void ComputeStatistics(const Calibration& c, CalibrationQuality& q) {
    const double average = c.averageCoefficient;
    // A share of an average that is not above 0 means nothing: its sign would turn the figures.
    const double relativeTo = average > 0 ? average : kNotANumber;
    std::array<double, kCoefficientLevels> k{};
    for (int i = 0; i < kCoefficientLevels; ++i) k[static_cast<size_t>(i)] = c.table[kFirstLevel + i].coefficient;

    double squares = 0;
    for (int i = 0; i < kCoefficientLevels; ++i) {
        const double ki = k[static_cast<size_t>(i)];
        q.deviations[static_cast<size_t>(i)] = Quotient(ki - average, relativeTo) * kPercent;
        squares += (ki - average) * (ki - average);
    }
    // This is the sample standard deviation with n − 1 = 3. For example, coefficients 1, 2, 3 and
    // 4 with average 2.5 give squares = 5, s = √(5/3) ≈ 1.29 and rsd ≈ 51.6 %.
    const double s = std::sqrt(squares / (kCoefficientLevels - 1));
    q.rsd = Quotient(s, relativeTo) * kPercent;
    const auto [minimum, maximum] = std::minmax_element(k.begin(), k.end());
    // In the same example, the spread is (4 − 1) / 2.5 × 100 = 120 %.
    q.spread = Quotient(*maximum - *minimum, relativeTo) * kPercent;

    std::array<Point, kCoefficientLevels> points{};
    double meanY = 0;
    for (int i = 0; i < kCoefficientLevels; ++i) {
        points[static_cast<size_t>(i)] = CalibrationPoint(c, kFirstLevel + i);
        // Each y is divided by the count as it is added, so meanY ends as the mean without a final
        // division.
        meanY += points[static_cast<size_t>(i)].y / kCoefficientLevels;
    }
    double residual = 0, total = 0;
    for (const Point& p : points) {
        // The residual is taken against a line through the origin with slope K̄, not a fitted
        // line. r2 can therefore fall below 0 when that line fits worse than the mean.
        residual += (p.y - average * p.x) * (p.y - average * p.x);
        total += (p.y - meanY) * (p.y - meanY);
    }
    // When all four y are equal, total is 0, so the quotient and r2 are NaN.
    q.r2 = 1 - Quotient(residual, total);

    // This is the blank's ethanol area as a percentage of level 1's, and it is NaN when level 1's
    // area is 0.
    q.blankRatio = Quotient(c.table[0].ethanolArea, c.table[1].ethanolArea) * kPercent;
}

// Why a level whose file was read has no coefficient, as far as its figures tell.
CalibrationProblem::Kind MissingCoefficientReason(const Calibration& c, const CalibrationLevel& level) {
    using Kind = CalibrationProblem::Kind;
    // The checks run in order, so the first failing one names the reason: the standard, then the
    // blank, then the ethanol amount. The negated comparisons make a NaN count as failing.
    if (!(level.standardArea > 0) || !(level.standardAmount > 0)) return Kind::NoStandard;
    if (!(level.ethanolArea > c.table[0].ethanolArea)) return Kind::EthanolNotAboveBlank;
    if (!(level.ethanolAmount > 0)) return Kind::NoEthanolAmount;
    return Kind::NoCoefficient;
}

// The reasons that refuse acceptance, level by level, then those of the whole calibration.
void FindRefusals(const Calibration& c, CalibrationQuality& q) {
    using Kind = CalibrationProblem::Kind;
    // Each level gets at most one reason here: no file, an unreadable file, or, for levels 1 to 4
    // only, a missing coefficient. Level 0 never gets a coefficient reason.
    for (int k = 0; k < CalibrationTable::kLevelCount; ++k) {
        const CalibrationLevel& level = c.table[k];
        std::optional<CalibrationProblem> problem;
        if (level.file == LevelFile::None)
            problem = CalibrationProblem{.kind = Kind::NoFile, .fraction = level.fraction};
        else if (level.file == LevelFile::Unreadable)
            problem = CalibrationProblem{.kind = Kind::Unreadable,
                                         .fraction = level.fraction,
                                         .name = FileName(level.path),
                                         .failure = level.readFailure.kind};
        else if (k >= kFirstLevel && !(level.coefficient > 0))
            problem = CalibrationProblem{.kind = MissingCoefficientReason(c, level), .fraction = level.fraction};
        if (problem) q.reasons.push_back(std::move(*problem));
        // A level that shares its file with another is marked Problem here, although its SameFile
        // reason is only added by the next loop.
        if (problem || level.sameFileAs >= 0) q.levelMarks[static_cast<size_t>(k)] = LevelMark::Problem;
    }
    for (int k = 0; k < CalibrationTable::kLevelCount; ++k) {
        const CalibrationLevel& level = c.table[k];
        // Only a level whose sameFileAs points to an earlier level reports the pair, and it names
        // that earlier level.
        if (level.sameFileAs < 0 || level.sameFileAs >= k) continue;
        // Under a link or another spelling of the path the operator chose two names: both are told.
        const std::string& otherPath = c.table[level.sameFileAs].path;
        // When both strings are equal, the file name alone is given; otherwise both full paths go
        // into the text.
        const bool twoPaths = otherPath != level.path;
        q.reasons.push_back({.kind = Kind::SameFile,
                             .fraction = level.fraction,
                             .otherFraction = c.table[level.sameFileAs].fraction,
                             .name = twoPaths ? level.path : FileName(level.path),
                             .otherName = twoPaths ? otherPath : std::string()});
    }
    const double average = c.averageCoefficient;
    // The average becomes a reason only for a complete calibration. An incomplete one already has
    // its level reasons.
    if (q.complete && !(std::isfinite(average) && average > 0))
        q.reasons.push_back({.kind = Kind::AverageNotPositive, .value = average});
    // A NaN spread compares false and adds no reason here, though it still blocks acceptance in
    // JudgeCalibration.
    if (q.spread > q.maxSpread)
        q.reasons.push_back({.kind = Kind::SpreadOverLimit, .value = q.spread, .limit = q.maxSpread});
}

// retention is a pointer to member, so one routine serves both the ethanol peak and the standard
// peak.
RetentionAgreement CompareRetention(const Calibration& c, double CalibrationLevel::*retention) {
    RetentionAgreement a;
    std::vector<double> found;
    for (int k = 0; k < CalibrationTable::kLevelCount; ++k) {
        const double t = c.table[k].*retention;
        a.times[static_cast<size_t>(k)] = t;
        // NaN times are left out of the median but kept in times, so their shifts come out NaN.
        if (!std::isnan(t)) found.push_back(t);
    }
    std::sort(found.begin(), found.end());
    const std::size_t n = found.size();
    // For example, times 2.0, 2.1, 2.2 and 2.4, with one level NaN, give a median of (2.1 + 2.2) /
    // 2 = 2.15. The level at 2.4 then shifts by about 11.6 %.
    a.median = n == 0 ? kNotANumber : n % 2 == 1 ? found[n / 2] : (found[n / 2 - 1] + found[n / 2]) / 2;
    for (std::size_t k = 0; k < a.times.size(); ++k) a.shifts[k] = Quotient(a.times[k] - a.median, a.median) * kPercent;
    return a;
}

void MarkWarning(CalibrationQuality& q, int level) {
    LevelMark& mark = q.levelMarks[static_cast<size_t>(level)];
    // Only a None mark becomes Warning, so a Problem set by FindRefusals is never lowered. This
    // needs FindRefusals to run first.
    if (mark == LevelMark::None) mark = LevelMark::Warning;
}

// What deserves a look without refusing acceptance: level by level, the passport first, then
// the peaks in the order ethanol, isopropanol.
void FindWarnings(const Calibration& c, CalibrationQuality& q) {
    for (int k = 0; k < CalibrationTable::kLevelCount; ++k) {
        const CalibrationLevel& level = c.table[k];
        if (level.file == LevelFile::Read && !level.calibrationRun) {
            q.reasons.push_back({.kind = CalibrationProblem::Kind::NotCalibrationRun,
                                 .fraction = level.fraction,
                                 .name = level.sampleName});
            MarkWarning(q, k);
        }
        // Ethanol is checked before the standard, so on one level their remarks appear in that
        // order.
        for (const auto& [agreement, name] : {std::pair{&q.ethanolRetention, kEthanolName},
                                              std::pair{&q.standardRetention, kStandardName}}) {
            const double shift = agreement->shifts[static_cast<size_t>(k)];
            // The negated test skips NaN shifts, and a shift equal to the limit is not over it.
            if (!(std::fabs(shift) > q.maxRetentionShift)) continue;
            q.reasons.push_back({.kind = CalibrationProblem::Kind::RetentionShift,
                                 .fraction = level.fraction,
                                 .value = shift,
                                 .limit = q.maxRetentionShift,
                                 .name = name});
            MarkWarning(q, k);
        }
    }
}

// The template of a problem's text; %1 is the level, where the problem names one.
const char* ProblemTemplate(const CalibrationProblem& problem) {
    using Kind = CalibrationProblem::Kind;
    // QT_TRANSLATE_NOOP only marks the string for translation and yields it unchanged. The %1 to
    // %4 markers are filled from the arguments that ProblemMessage builds in the same order.
    switch (problem.kind) {
    case Kind::InputsNotShown:
        return QT_TRANSLATE_NOOP("CalibrationProblem",
                                 "Расчёт сделан не по значениям полей: в поле, отмеченном красным, нет числа");
    case Kind::NoFile: return QT_TRANSLATE_NOOP("CalibrationProblem", "Уровень %1: хроматограмма не выбрана");
    case Kind::Unreadable: return QT_TRANSLATE_NOOP("CalibrationProblem", "Уровень %1: ошибка чтения файла %2: %3");
    case Kind::NoStandard:
        return QT_TRANSLATE_NOOP(
            "CalibrationProblem",
            "Уровень %1: нет коэффициента: нет пика изопропанола или масса навески изопропанола не больше 0");
    case Kind::EthanolNotAboveBlank:
        return QT_TRANSLATE_NOOP("CalibrationProblem",
                                 "Уровень %1: нет коэффициента: площадь этанола не больше, чем на уровне 0");
    case Kind::NoEthanolAmount:
        return QT_TRANSLATE_NOOP(
            "CalibrationProblem",
            "Уровень %1: нет коэффициента: масса навески этанола или доля основного вещества не больше 0");
    case Kind::NoCoefficient:
        return QT_TRANSLATE_NOOP("CalibrationProblem", "Уровень %1: нет коэффициента: коэффициент не вычислен");
    case Kind::SameFile:
        // A non-empty otherName means the two paths differ. This template puts %4, the earlier
        // level's path, before %3, this level's path.
        if (!problem.otherName.empty())
            return QT_TRANSLATE_NOOP("CalibrationProblem", "Уровни %1 и %2: один и тот же файл под двумя путями: %4 и %3");
        return QT_TRANSLATE_NOOP("CalibrationProblem", "Уровни %1 и %2: один и тот же файл %3");
    case Kind::AverageNotPositive:
        return QT_TRANSLATE_NOOP("CalibrationProblem", "Средний коэффициент %1 не является положительным числом");
    case Kind::SpreadOverLimit:
        return QT_TRANSLATE_NOOP("CalibrationProblem", "Разброс коэффициентов %1 % больше допустимого %2 %");
    case Kind::NotCalibrationRun:
        return QT_TRANSLATE_NOOP("CalibrationProblem", "Уровень %1: проба «%2» не отмечена как градуировочная");
    case Kind::RetentionShift:
        return QT_TRANSLATE_NOOP("CalibrationProblem",
                                 "Уровень %1: время удерживания пика «%2» отличается от медианы уровней на %3 % "
                                 "(допуск %4 %)");
    case Kind::TrendRuleFired:
        switch (problem.rule) {
        case TrendRule::BeyondAction:
            return QT_TRANSLATE_NOOP("CalibrationProblem",
                                     "Тренд метода: средний коэффициент %1 за границей действия %2");
        case TrendRule::TwoOfThree:
            return QT_TRANSLATE_NOOP("CalibrationProblem",
                                     "Тренд метода: две из трёх последних градуировок за одной границей "
                                     "предупреждения %2 (средний коэффициент %1)");
        case TrendRule::FourOfFive:
            return QT_TRANSLATE_NOOP("CalibrationProblem",
                                     "Тренд метода: четыре из пяти последних градуировок дальше 1σ от центра по "
                                     "одну сторону, за %2 (средний коэффициент %1)");
        case TrendRule::EightOnOneSide:
            return QT_TRANSLATE_NOOP("CalibrationProblem",
                                     "Тренд метода: восемь градуировок подряд по одну сторону от центральной "
                                     "линии %2 (средний коэффициент %1)");
        }
        break;
    case Kind::TrendNotJudged: return QT_TRANSLATE_NOOP("CalibrationProblem", "Тренд метода не оценён: %1");
    }
    return "?";
}

}  // namespace

namespace {

// A limit of the lab: a per-machine string holding a positive number, else `fallback`.
double ReadLimit(const char* valueName, double fallback) {
    const std::optional<double> limit = ParseNumber(ReadMachineString(valueName));
    // A missing or unparsable string gives no value, and a value of 0 or below is rejected too;
    // both cases fall back.
    return limit && *limit > 0 ? *limit : fallback;
}

}  // namespace

double ReadMaxSpread() { return ReadLimit(kMaxSpreadValue, kDefaultMaxSpread); }

double ReadMaxRetentionShift() { return ReadLimit(kMaxRetentionShiftValue, kDefaultMaxRetentionShift); }

CalibrationQuality JudgeCalibration(const Calibration& calibration, double maxSpread, InputsShown inputs,
                                    double maxRetentionShift) {
    CalibrationQuality q;
    q.maxSpread = maxSpread;
    q.maxRetentionShift = maxRetentionShift;
    ComputeStatistics(calibration, q);
    q.ethanolRetention = CompareRetention(calibration, &CalibrationLevel::ethanolRetention);
    q.standardRetention = CompareRetention(calibration, &CalibrationLevel::standardRetention);

    // complete needs every level read whole and levels 1 to 4 each with K > 0. A duplicate file is
    // tracked apart from this and does not make the table incomplete.
    q.complete = true;
    bool noFileTwice = true;
    for (int k = 0; k < CalibrationTable::kLevelCount; ++k) {
        const CalibrationLevel& level = calibration.table[k];
        if (level.file != LevelFile::Read) q.complete = false;
        if (k >= kFirstLevel && !(level.coefficient > 0)) q.complete = false;
        if (level.sameFileAs >= 0) noFileTwice = false;
    }
    const double average = calibration.averageCoefficient;
    // The spread test fails for NaN, so a spread that could not be computed also blocks
    // acceptance.
    q.accepted = inputs == InputsShown::AsShown && q.complete && std::isfinite(average) && average > 0 &&
                 q.spread <= maxSpread && noFileTwice;

    // InputsNotShown is pushed before FindRefusals runs, so it heads the reasons.
    if (inputs == InputsShown::NotAsShown) q.reasons.push_back({.kind = CalibrationProblem::Kind::InputsNotShown});
    FindRefusals(calibration, q);
    FindWarnings(calibration, q);
    // problems is built once from reasons, giving one text per reason in the same order.
    // JudgeTrend keeps the two lists in step when it adds more.
    for (const CalibrationProblem& problem : q.reasons) q.problems.push_back(RussianText(ProblemMessage(problem)));
    return q;
}

Message ProblemMessage(const CalibrationProblem& problem) {
    using Kind = CalibrationProblem::Kind;
    // The template depends on the kind, and on the rule for a trend firing. The arguments below
    // must follow that template's %n order.
    Message message{"CalibrationProblem", ProblemTemplate(problem), {}};
    std::vector<Message>& arguments = message.arguments;
    switch (problem.kind) {
    case Kind::SameFile:
        // The earlier level comes first as %1. name and otherName fill %3 and %4 even when
        // otherName is empty and the chosen template has no %4.
        arguments = {Message::Data(Figure(problem.otherFraction)), Message::Data(Figure(problem.fraction)),
                     Message::Data(problem.name), Message::Data(problem.otherName)};
        break;
    case Kind::AverageNotPositive: arguments = {Message::Data(Figure(problem.value))}; break;
    case Kind::SpreadOverLimit:
        arguments = {Message::Data(Figure(problem.value)), Message::Data(Figure(problem.limit))};
        break;
    case Kind::RetentionShift:
        // Only the size of the shift is shown, so the text does not tell whether the peak came
        // early or late.
        arguments = {Message::Data(Figure(problem.fraction)), Message::Data(problem.name),
                     Message::Data(Figure(std::fabs(problem.value))), Message::Data(Figure(problem.limit))};
        break;
    case Kind::Unreadable:
        arguments = {Message::Data(Figure(problem.fraction)), Message::Data(problem.name),
                     ReadFailureMessage(problem.failure)};
        break;
    case Kind::TrendRuleFired:
        // Trend figures use kTrendPrecision significant digits, because K̄ and the line it crossed
        // can agree in their first four.
        arguments = {Message::Data(Figure(problem.value, kTrendPrecision)),
                     Message::Data(Figure(problem.limit, kTrendPrecision))};
        break;
    case Kind::TrendNotJudged: arguments = {Message::Data(problem.name)}; break;
    case Kind::InputsNotShown: break;
    case Kind::NotCalibrationRun:
        arguments = {Message::Data(Figure(problem.fraction)), Message::Data(problem.name)};
        break;
    case Kind::NoFile:
    case Kind::NoStandard:
    case Kind::EthanolNotAboveBlank:
    case Kind::NoEthanolAmount:
    case Kind::NoCoefficient: arguments = {Message::Data(Figure(problem.fraction))}; break;
    }
    return message;
}

namespace {

// The line a firing crossed at the point judged: the action or warning limit, centre ± σ̂, or the
// centre line, on the firing's side.
double CrossedLine(const TrendFiring& firing, const TrendLimits& limits) {
    // For example, a TwoOfThree firing with side −1, centre 1.0 and sigma 0.02 gives 1.0 − 2 ×
    // 0.02 = 0.96. An EightOnOneSide firing gives the centre itself.
    const double sigmas = firing.rule == TrendRule::BeyondAction   ? 3
                          : firing.rule == TrendRule::TwoOfThree   ? 2
                          : firing.rule == TrendRule::FourOfFive   ? 1
                                                                    : 0;
    return limits.centre + firing.side * sigmas * limits.sigma;
}

}  // namespace

void JudgeTrend(CalibrationQuality& quality, double average, const TrendReading& reading) {
    TrendVerdict& verdict = quality.trend;
    // The verdict is reset first, so it holds no firings or limits from an earlier call.
    verdict = TrendVerdict{};
    verdict.state = reading.state;
    if (reading.state == TrendReading::State::None) return;
    if (reading.state == TrendReading::State::Unreachable) {
        verdict.error = reading.error;
        CalibrationProblem problem{.kind = CalibrationProblem::Kind::TrendNotJudged, .name = reading.error};
        // The text is built before the problem is moved into reasons, and each list gets one
        // entry, so the two stay in step.
        quality.problems.push_back(RussianText(ProblemMessage(problem)));
        quality.reasons.push_back(std::move(problem));
        return;
    }
    // A K̄ that is not finite or not above 0 turns the state back to None, so TrendVerdictJson
    // writes nothing for it.
    if (!(std::isfinite(average) && average > 0)) {
        verdict.state = TrendReading::State::None;
        return;
    }
    // A window of 0 falls back to the default. Only the last window + kTrendRuleReach history
    // values are kept, and K̄ is appended as the newest point, at index history.size().
    const std::size_t window = reading.window == 0 ? kDefaultTrendPoints : reading.window;
    const std::size_t keep = std::min(reading.history.size(), window + kTrendRuleReach);
    const std::span<const double> history = std::span<const double>(reading.history).last(keep);
    std::vector<double> values(history.begin(), history.end());
    values.push_back(average);
    const TrendAnalysis analysis = AnalyseTrend(values, window);
    // The limits in force at the new point are those of its own last entry. When there are none,
    // points counts the history used, capped at window.
    verdict.limits = analysis.pointLimits.back();
    verdict.points = verdict.limits ? verdict.limits->basis : std::min(history.size(), window);
    for (const TrendFiring& firing : analysis.firings) {
        // Only firings at K̄'s own index are reported; firings at older points are skipped. Each
        // kept firing is renumbered to points, the index TrendVerdict's firings use.
        if (firing.index != history.size()) continue;
        TrendFiring own = firing;
        own.index = verdict.points;
        verdict.firings.push_back(own);
        const bool refuses = firing.rule == TrendRule::BeyondAction && reading.refuseBeyondAction;
        CalibrationProblem problem{.kind = CalibrationProblem::Kind::TrendRuleFired,
                                   .value = average,
                                   .limit = CrossedLine(firing, *verdict.limits),
                                   .rule = firing.rule};
        const std::string text = RussianText(ProblemMessage(problem));
        if (refuses) {
            verdict.refuses = true;
            quality.accepted = false;
            // A refusing firing goes to the front of both lists, so refusals stay ahead of remarks
            // and the lists stay parallel.
            quality.reasons.insert(quality.reasons.begin(), std::move(problem));
            quality.problems.insert(quality.problems.begin(), text);
        } else {
            quality.reasons.push_back(std::move(problem));
            quality.problems.push_back(text);
        }
    }
}

// Any firing asks for a reason, whether it refuses the write or not.
bool TrendAsksForReason(const CalibrationQuality& quality) { return !quality.trend.firings.empty(); }

std::string TrendVerdictJson(const TrendVerdict& verdict) {
    using Json = nlohmann::json;
    switch (verdict.state) {
    case TrendReading::State::None: return {};
    // An unreachable register writes only judged = false and the reason, with no points or limits.
    case TrendReading::State::Unreachable: return Json{{"judged", false}, {"reason", verdict.error}}.dump();
    case TrendReading::State::Read: break;
    }
    Json json{{"points", verdict.points}, {"refused", verdict.refuses}};
    json["rules"] = Json::array();
    for (const TrendFiring& firing : verdict.firings) json["rules"].push_back(TrendRuleCode(firing.rule));
    // Without limits, every limit key is written as null rather than left out, so a Read verdict
    // always has the same keys.
    if (verdict.limits) {
        const TrendLimits& l = *verdict.limits;
        json["centre"] = l.centre;
        json["sigma"] = l.sigma;
        json["warning"] = {l.warningLow, l.warningHigh};
        json["action"] = {l.actionLow, l.actionHigh};
    } else {
        json["centre"] = nullptr;
        json["sigma"] = nullptr;
        json["warning"] = nullptr;
        json["action"] = nullptr;
    }
    return json.dump();
}

}  // namespace core
