// ostrel-cli calibrate [--stored] [--nav X] [--nav2 X] [--dolya X] [--level K=PATH]...
//                     [--chart FILE.png [--size WxH]] [--report FILE.pdf] [--csv FILE] [--check]
//                     [--record | --save-method TITLE] [--reason TEXT]
// One calibration pass over fresh levels (or the stored settings, loaded as at start-up) with
// the options applied in order; prints the levels, the average coefficient, the chart arrays and
// the quality block (the judgement under the machine's MaxSpread and MaxRetentionShift), and with
// --chart draws the main dialog's chart of them into a PNG (560 x 300 unless --size), which
// ostrel-cli-gui does (cli/WindowProgram.h); with --report writes the calibration protocol of them as a PDF (done by
// ostrel-cli-gui too), with --csv the protocol's level table. With --record it enters the
// calibration in the register as "Записать в журнал" does, with --save-method writes its average
// into a method as "Сохранить в метод" does (core/MethodWrite.h). It never writes the settings.
#include "core/Calc.h"
#include "core/FileReplace.h"
#include "core/MethodWrite.h"
#include "core/NumberText.h"
#include "core/Protocol.h"
#include "core/ProtocolCsv.h"
#include "core/Quality.h"
#include "core/Register.h"
#include "core/Settings.h"
#include "core/Trend.h"
#include "cli/Command.h"
#include "cli/Json.h"
#include "cli/MethodReport.h"
#include "cli/PictureSize.h"
#include "cli/WindowProgram.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

// The command's name, used both to register it and to head usage errors.
constexpr const char* kName = "calibrate";
// The exit statuses described here match RunCalibrate. The failed status covers several cases: an
// unwritten chart, protocol or table, a failed --check, or a refused record or write. Parse errors
// go through cli::UsageError.
constexpr const char* kHelp =
    "Computes one calibration as the main dialog does and prints it as JSON: \"levels\" (for each of\n"
    "the five: fraction, sampleName, path, ethanolArea, standardArea, ethanolAmount,\n"
    "standardAmount, coefficient, and \"error\" where its file could not be read: why, as\n"
    "ostrel-cli read says it), \"averageCoefficient\" and the chart's arrays \"pointsX\",\n"
    "\"pointsY\", \"lineX\", \"lineY\", and \"quality\": the judgement (deviations, rsd, spread, r2,\n"
    "blankRatio, complete, maxSpread, accepted, problems) under the machine's limit \"MaxSpread\",\n"
    "and \"retention\": {\"этанол\": [...], \"изопропанол\": [...], \"maxShift\"}, for each level\n"
    "{\"time\", \"shift\"}: the peak's retention time and its shift from the levels' median in percent\n"
    "(\"NaN\" where the level has no such peak), under the machine's limit \"MaxRetentionShift\".\n"
    "A level whose file cannot be read counts as empty, as in the dialog, is named among the\n"
    "problems and told on standard error. Never writes the settings.\n"
    "\n"
    "options, applied in the order given (after --stored, wherever it stands):\n"
    "  --stored          start from the stored inputs and level paths, as the dialog starts\n"
    "  --nav X           mass of the ethanol sample\n"
    "  --nav2 X          mass of the isopropanol sample\n"
    "  --dolya X         mass fraction of the main substance\n"
    "  --level K=PATH    the chromatogram of level K: 0 the blank, 1 to 4 the fractions 0.05, 0.1,\n"
    "                    0.2, 0.5 (levels 0 to 4 are stored as the values \"1\" to \"5\");\n"
    "                    an empty PATH empties the level\n"
    "  --chart FILE.png  also draw the dialog's chart into FILE.png (done by ostrel-cli-gui)\n"
    "  --size WxH        the chart's size in pixels, 1 to 8192 each (default 560x300)\n"
    "  --report FILE.pdf also write the calibration protocol, as the dialog's \"Протокол…\" does, as\n"
    "                    an A4 PDF (done by ostrel-cli-gui); with --stored its method is the stored one\n"
    "  --csv FILE        also write the protocol's level table as CSV (RFC 4180, UTF-8, a header row,\n"
    "                    CR LF, point decimals, every digit; an empty field for a figure that does\n"
    "                    not exist)\n"
    "  --check           exit with status 1 when the calibration is not accepted\n"
    "  --record          enter the calibration in the lab's register without writing any method, as\n"
    "                    \"Записать в журнал\" does (a check calibration); with --stored its method\n"
    "                    is the stored one\n"
    "  --save-method TITLE  write the average coefficient into the method TITLE as \"Сохранить в\n"
    "                    метод\" does: a copy kept, the audit trail and the register told; refused,\n"
    "                    as in the dialog, when no level was read or the average is not above 0\n"
    "  --reason TEXT     the operator's reason, kept in the record (with --record or --save-method)\n"
    "The result of --record and --save-method is \"write\": {\"done\", \"record\" (the register's record\n"
    "id or null), \"old\", \"new\", \"backup\", and \"error\" when refused}. Either is refused when the\n"
    "register cannot be reached.\n"
    "Each file is written whole or not at all: into a temporary file beside it, renamed when complete.\n"
    "Numbers are read as the dialog's fields read them: a point or a comma before the decimals and\n"
    "an optional exponent (\"2.5\", \"2,5\", \"25e-1\"); \"inf\", \"nan\" and hexadecimal are refused.\n"
    "\n"
    "exit status: 0 computed; 1 the chart, the protocol or the table could not be written (the JSON\n"
    "is printed all the same; the reason on standard error), with --check the calibration is not\n"
    "accepted, or the record or the method write was refused;\n"
    "2 usage error.\n";
// The chart size used when --size is not given.
constexpr int kChartWidth = 560;
constexpr int kChartHeight = 300;

// Filled by ParseOptions. The command refuses empty values for the chart, report and csv paths and
// for the method title, so an empty string there always means "not asked for". The flags are read
// by RunCalibrate after the calibration is built. The input changes are closures, run on the
// calibration in command-line order.
struct Options {
    bool stored = false;
    bool check = false;
    std::string chartPath;
    // Set only by --size, which ParseOptions refuses without --chart.
    std::optional<std::pair<int, int>> chartSize;
    std::string reportPath;
    std::string csvPath;
    bool record = false;
    std::string saveMethod;
    // Optional rather than empty-as-absent, because ParseOptions must tell an empty --reason that
    // was given apart from none at all. TrendRefusal then counts an empty reason as no reason.
    std::optional<std::string> reason;
    // Applied in order once the state has been built.
    std::vector<std::function<void(core::Calibration&)>> changes;
};

// One option: its name, whether it takes a value, and what it does with it. A usage error
// message comes back when the value is not acceptable.
struct OptionRule {
    const char* name;
    bool takesValue;
    // Returns an error message for a bad value, or nothing when the value was taken.
    std::function<std::optional<std::string>(const std::string& value, Options& options)> apply;
};

// A pointer to member lets one function serve --nav, --nav2 and --dolya. The value is parsed now,
// so a bad number is a usage error before anything is computed. The closure captures the parsed
// number, and when an input is given twice the later change wins, since the changes run in order.
std::optional<std::string> SetInput(double core::Calibration::*input, const std::string& value, Options& options) {
    const std::optional<double> number = core::ParseNumber(value);
    if (!number) return "not a number: '" + value + "'";
    options.changes.push_back([input, x = *number](core::Calibration& c) { c.*input = x; });
    return std::nullopt;
}

std::optional<std::string> SetLevel(const std::string& value, Options& options) {
    if (value.size() < 2 || value[0] < '0' || value[0] > '4' || value[1] != '=')
        return "expected --level K=PATH with K from 0 to 4: '" + value + "'";
    options.changes.push_back([k = value[0] - '0', path = value.substr(2)](core::Calibration& c) {
        c.table[k].path = path;
    });
    return std::nullopt;
}

// The size is checked here, so a bad one stops parsing before any work is done.
std::optional<std::string> SetChartSize(const std::string& value, Options& options) {
    const std::optional<cli::PictureSize> size = cli::ParsePictureSize(value);
    if (!size) return cli::PictureSizeError(value);
    options.chartSize = std::pair{size->width, size->height};
    return std::nullopt;
}

// The table is built once, as a function-local static, and searched again for every argument.
const std::vector<OptionRule>& OptionRules() {
    // Each lambda spells out its return type as std::optional<std::string>, so that both of its
    // returns agree and fit the std::function signature.
    static const std::vector<OptionRule> rules = {
        {"--stored", false, [](const std::string&, Options& o) { o.stored = true; return std::optional<std::string>(); }},
        {"--nav", true, [](const std::string& v, Options& o) { return SetInput(&core::Calibration::nav, v, o); }},
        {"--nav2", true, [](const std::string& v, Options& o) { return SetInput(&core::Calibration::nav2, v, o); }},
        {"--dolya", true, [](const std::string& v, Options& o) { return SetInput(&core::Calibration::dolya, v, o); }},
        {"--level", true, SetLevel},
        {"--chart", true, [](const std::string& v, Options& o) {
             o.chartPath = v;
             // The path is stored even when empty, but the error then ends parsing, so the Options
             // are never used.
             return v.empty() ? std::optional<std::string>("--chart needs a file name") : std::nullopt;
         }},
        {"--size", true, SetChartSize},
        {"--report", true, [](const std::string& v, Options& o) {
             o.reportPath = v;
             return v.empty() ? std::optional<std::string>("--report needs a file name") : std::nullopt;
         }},
        {"--csv", true, [](const std::string& v, Options& o) {
             o.csvPath = v;
             return v.empty() ? std::optional<std::string>("--csv needs a file name") : std::nullopt;
         }},
        {"--check", false, [](const std::string&, Options& o) { o.check = true; return std::optional<std::string>(); }},
        {"--record", false, [](const std::string&, Options& o) { o.record = true; return std::optional<std::string>(); }},
        {"--save-method", true, [](const std::string& v, Options& o) {
             o.saveMethod = v;
             return v.empty() ? std::optional<std::string>("--save-method needs a method title") : std::nullopt;
         }},
        {"--reason", true, [](const std::string& v, Options& o) { o.reason = v; return std::optional<std::string>(); }},
    };
    return rules;
}

// The options, or a usage error message.
std::variant<Options, std::string> ParseOptions(std::span<const std::string> args) {
    Options options;
    // Options may come in any order. Each name must match exactly: there is no "--name=value" form
    // and no abbreviation.
    for (size_t i = 0; i < args.size(); ++i) {
        const OptionRule* option = nullptr;
        for (const OptionRule& rule : OptionRules())
            if (args[i] == rule.name) option = &rule;
        if (!option) return "unknown option '" + args[i] + "'";
        std::string value;
        if (option->takesValue) {
            // The next argument is taken as the value whatever it looks like, so "--reason
            // --check" makes the reason "--check".
            if (i + 1 >= args.size()) return std::string(option->name) + " needs a value";
            value = args[++i];
        }
        // The first bad value ends parsing with its message. Options applied before it are dropped
        // with the rest.
        if (std::optional<std::string> error = option->apply(value, options)) return *error;
    }
    // Combinations are checked only after every argument has been read, because their order is
    // free.
    if (options.chartSize && options.chartPath.empty()) return std::string("--size needs --chart");
    if (options.record && !options.saveMethod.empty()) return std::string("--record and --save-method exclude each other");
    // An empty --reason still counts as given here, so it too needs --record or --save-method.
    if (options.reason && !options.record && options.saveMethod.empty())
        return std::string("--reason needs --record or --save-method");
    return options;
}

// Writes `key` followed by the values as a JSON array of floats, in order.
void WriteFloats(cli::JsonWriter& json, const char* key, const std::vector<float>& values) {
    json.Key(key).BeginArray();
    for (float v : values) json.Float(v);
    json.EndArray();
}

// Writes the "quality" object. After the judgement's fields comes "retention", with one array per
// peak and then "maxShift". Each array entry pairs times[k] with shifts[k], so the loop relies on
// shifts having an entry for every time.
void WriteQuality(cli::JsonWriter& json, const core::CalibrationQuality& q) {
    json.Key("quality").BeginObject().Key("deviations").BeginArray();
    for (double d : q.deviations) json.Double(d);
    json.EndArray()
        .Field("rsd", q.rsd)
        .Field("spread", q.spread)
        .Field("r2", q.r2)
        .Field("blankRatio", q.blankRatio)
        .Field("complete", q.complete)
        .Field("maxSpread", q.maxSpread)
        .Field("accepted", q.accepted)
        .Key("problems")
        .BeginArray();
    for (const std::string& problem : q.problems) json.String(problem);
    json.EndArray().Key("retention").BeginObject();
    // Name and pointer pairs let one loop body write both agreements, ethanol first.
    for (const auto& [name, agreement] : {std::pair{"этанол", &q.ethanolRetention},
                                          std::pair{"изопропанол", &q.standardRetention}}) {
        json.Key(name).BeginArray();
        for (std::size_t k = 0; k < agreement->times.size(); ++k)
            json.BeginObject().Field("time", agreement->times[k]).Field("shift", agreement->shifts[k]).EndObject();
        json.EndArray();
    }
    // The first EndObject closes "retention", the second closes "quality".
    json.Field("maxShift", q.maxRetentionShift).EndObject().EndObject();
}

// MethodWriteReport, plus the text of a refusal made here before the core was asked. Such refusals
// set a fault too, so "done" comes out false.
struct Outcome : core::MethodWriteReport {
    std::string refusal;  // why it was refused before the core was asked, "" when it was asked
};

std::string OutcomeError(const Outcome& outcome) {
    // A refusal made here wins; otherwise the text comes from the core's fault.
    return outcome.refusal.empty() ? cli::FaultText(outcome) : outcome.refusal;
}

void WriteOutcome(cli::JsonWriter& json, const Outcome& report, bool record) {
    // "done" means different things. A record counts as done when no fault was reported. A method
    // write counts as done only when the report says it was written.
    const bool done = record ? report.fault == core::MethodFault::None : report.Written();
    json.Key("write").BeginObject().Field("done", done);
    cli::WriteRegisterId(json, report);
    // The old and the new coefficient are each written as null when reading them gave a fault.
    for (const auto& [key, stored] : {std::pair{"old", &report.oldCoefficient}, std::pair{"new", &report.newCoefficient}}) {
        json.Key(key);
        if (stored->fault == core::MethodFault::None)
            json.Double(stored->value);
        else
            json.Null();
    }
    json.Key("backup");
    // No backup path is written as null rather than as an empty string.
    if (report.backup.empty())
        json.Null();
    else
        json.String(report.backup);
    // The reason for a refusal goes out only when the action was not done.
    if (!done) json.Field("error", OutcomeError(report));
    json.EndObject();
}

void WriteCalibration(cli::JsonWriter& json, const core::Calibration& c, const core::CalibrationQuality& q,
                      const std::optional<Outcome>& outcome, bool record) {
    // Writes the top-level object: the five levels, the average, the four chart arrays, the
    // quality and, when asked, "write".
    json.BeginObject().Key("levels").BeginArray();
    for (int k = 0; k < core::CalibrationTable::kLevelCount; ++k) {
        const core::CalibrationLevel& level = c.table[k];
        json.BeginObject()
            .Field("fraction", level.fraction)
            .Field("sampleName", level.sampleName)
            .Field("path", level.path)
            .Field("ethanolArea", level.ethanolArea)
            .Field("standardArea", level.standardArea)
            .Field("ethanolAmount", level.ethanolAmount)
            .Field("standardAmount", level.standardAmount)
            .Field("coefficient", level.coefficient);
        // Only an unreadable level carries "error". Empty and read levels do not.
        if (level.file == core::LevelFile::Unreadable) json.Field("error", level.readFailure.text);
        json.EndObject();
    }
    json.EndArray().Field("averageCoefficient", c.averageCoefficient);
    WriteFloats(json, "pointsX", c.pointsX);
    WriteFloats(json, "pointsY", c.pointsY);
    WriteFloats(json, "lineX", c.lineX);
    WriteFloats(json, "lineY", c.lineY);
    WriteQuality(json, q);
    // The "write" object appears only when --record or --save-method was asked for.
    if (outcome) WriteOutcome(json, *outcome, record);
    json.EndObject();
}

// True when at least one level's chromatogram was read. Empty and unreadable levels do not count.
bool AnyLevelRead(const core::Calibration& calibration) {
    for (int k = 0; k < core::CalibrationTable::kLevelCount; ++k)
        if (calibration.table[k].file == core::LevelFile::Read) return true;
    return false;
}

// The method's trend from the register, to judge the calibration against as the dialog does
// before a record or a write; a register that cannot be read says why.
core::TrendReading ReadMethodTrend(const std::string& method) {
    core::TrendReading reading;
    reading.window = core::ReadTrendPoints();
    // The window and the refuse setting are read even without a method. With no method the reading
    // goes back with its state untouched and no history.
    reading.refuseBeyondAction = core::ReadTrendRefusesBeyondAction();
    if (method.empty()) return reading;
    auto opened = core::Register::Open(core::ConfiguredRegisterLocation());
    // A register that cannot be opened is marked unreachable, and its error is kept as the reason.
    if (!opened) {
        reading.state = core::TrendReading::State::Unreachable;
        reading.error = opened.error;
        return reading;
    }
    // Asks for kTrendRuleReach more samples than the window.
    auto samples = (*opened.value)->Trend(method, reading.window + core::kTrendRuleReach);
    if (!samples) {
        reading.state = core::TrendReading::State::Unreachable;
        reading.error = samples.error;
        return reading;
    }
    reading.state = core::TrendReading::State::Read;
    // Only the coefficients are kept, in the order the register returns them.
    for (const core::TrendSample& sample : *samples.value) reading.history.push_back(sample.coefficient);
    return reading;
}

// Why the trend refuses the write as the dialog would: a point beyond the action limits where
// the lab refuses such writes, or a rule that fires without a reason given; "" otherwise.
std::string TrendRefusal(const Options& options, const core::CalibrationQuality& quality) {
    // Only --save-method can be refused here. A record is never refused by the trend.
    if (options.saveMethod.empty()) return {};
    if (quality.trend.refuses)
        return "the average coefficient is beyond the action limit of the method's trend, and the lab refuses such a "
               "write (TrendAction)";
    // A reason that is absent and one that is empty are treated alike.
    if (core::TrendAsksForReason(quality) && options.reason.value_or("").empty())
        return "a rule of the method's trend fires: the write needs --reason";
    return {};
}

// The record or the write asked for, through the dialog's path; nothing when neither was asked.
std::optional<Outcome> RecordOrWrite(const Options& options, const core::Calibration& calibration,
                                                     const core::CalibrationQuality& quality,
                                                     const std::string& storedMethod) {
    // Does nothing, and returns nothing, unless a record or a method write was asked for.
    if (!options.record && options.saveMethod.empty()) return std::nullopt;
    const core::WriteOrigin origin{.program = "ostrel-cli",
                                   .calibration = &calibration,
                                   .quality = &quality,
                                   .reason = options.reason.value_or(""),
                                   .trendVerdictJson = core::TrendVerdictJson(quality.trend)};
    // Both early refusals set BadCoefficient, so RunCalibrate counts them as not acted, while
    // their own text stays in refusal. They are checked before the core is called, so nothing is
    // written.
    if (!AnyLevelRead(calibration)) {
        // As the dialog: with nothing read there is no calibration to act on.
        Outcome refused;
        refused.fault = core::MethodFault::BadCoefficient;
        refused.refusal = "no level has a chromatogram that was read";
        return refused;
    }
    if (const std::string refusal = TrendRefusal(options, quality); !refusal.empty()) {
        Outcome refused;
        refused.fault = core::MethodFault::BadCoefficient;
        refused.refusal = refusal;
        return refused;
    }
    Outcome report;
    // Only the base part is assigned, which leaves refusal empty, so OutcomeError takes the core's
    // fault text. A record goes under the stored method's title (empty without --stored); a write
    // goes into the method named by --save-method.
    static_cast<core::MethodWriteReport&>(report) =
        options.record ? core::RecordCalibration(storedMethod, origin)
                       : core::SaveCoefficient(options.saveMethod, calibration.averageCoefficient, origin);
    // The core's notices go to standard error, so standard output holds only the JSON.
    for (const std::string& notice : report.notices) std::fprintf(stderr, "ostrel-cli: %s\n", notice.c_str());
    return report;
}

// The protocol and its level table, as asked; false when one of them could not be written (the
// reason on standard error).
bool WriteProtocolFiles(const Options& options, const core::Calibration& calibration,
                        const core::CalibrationQuality& quality, const std::string& methodTitle) {
    // When neither file was asked for, no protocol is built and the result counts as written.
    if (options.reportPath.empty() && options.csvPath.empty()) return true;
    // One protocol serves both files. The table is written first, and a failure of one file does
    // not keep the other from being tried.
    const core::Protocol protocol = core::MakeProtocol(calibration, quality, methodTitle, core::ReadProtocolOrigin());
    bool written = true;
    if (!options.csvPath.empty()) {
        if (const std::optional<std::string> failure = core::ReplaceFileContents(options.csvPath, core::LevelTableCsv(protocol))) {
            std::fprintf(stderr, "ostrel-cli: cannot write the level table: %s\n", failure->c_str());
            written = false;
        }
    }
    if (!options.reportPath.empty()) {
        if (const std::optional<std::string> failure = cli::TheDrawing().writeProtocolPdf(options.reportPath, protocol)) {
            std::fprintf(stderr, "ostrel-cli: cannot write the protocol: %s\n", failure->c_str());
            written = false;
        }
    }
    return written;
}

int RunCalibrate(std::span<const std::string> args) {
    std::variant<Options, std::string> parsed = ParseOptions(args);
    if (const std::string* error = std::get_if<std::string>(&parsed)) return cli::UsageError(kName, *error);
    const Options& options = std::get<Options>(parsed);
    // Without the drawing hooks, the whole command is handed to the window program before anything
    // is computed or written.
    if (!options.chartPath.empty() && !cli::TheDrawing().writeCalibrationChart)
        return cli::RunInWindowProgram("--chart");
    if (!options.reportPath.empty() && !cli::TheDrawing().writeProtocolPdf) return cli::RunInWindowProgram("--report");

    // The data system's key: the stored settings with --stored, the machine's limit always.
    core::UseApplicationRegistryKey();
    // The registry key is chosen before LoadSettings and the Read… limits below. Without --stored
    // the method title stays empty.
    core::Calibration calibration;
    std::string methodTitle;
    if (options.stored) methodTitle = core::LoadSettings(calibration, platform::SectionReading::ExistingKeysOnly);
    // The changes run after the stored settings are loaded, so a command-line input overrides the
    // stored one.
    for (const auto& change : options.changes) change(calibration);
    // Computing comes after every change. The levels that could not be read are then reported one
    // by one on standard error.
    calibration.ComputeCalibration();
    for (int k = 0; k < core::CalibrationTable::kLevelCount; ++k) {
        const core::CalibrationLevel& level = calibration.table[k];
        if (level.file == core::LevelFile::Unreadable)
            std::fprintf(stderr, "ostrel-cli: level %d: %s: %s\n", k, level.path.c_str(), level.readFailure.text.c_str());
    }

    bool chartWritten = true;
    if (!options.chartPath.empty()) {
        // The size defaults to 560 x 300. A chart that cannot be written is reported on standard
        // error, and the command carries on.
        const auto [width, height] = options.chartSize.value_or(std::pair{kChartWidth, kChartHeight});
        const std::optional<std::string> failure =
            cli::TheDrawing().writeCalibrationChart(options.chartPath, calibration, width, height);
        chartWritten = !failure;
        if (failure) std::fprintf(stderr, "ostrel-cli: cannot write the chart: %s\n", failure->c_str());
    }

    core::CalibrationQuality quality =
        core::JudgeCalibration(calibration, core::ReadMaxSpread(), core::InputsShown::AsShown, core::ReadMaxRetentionShift());
    // A record or a write is judged against the method's trend too, as the dialog judges it.
    if (options.record || !options.saveMethod.empty())
        core::JudgeTrend(quality, calibration.averageCoefficient,
                         ReadMethodTrend(options.record ? methodTitle : options.saveMethod));
    // The quality is judged against the method's trend only for a record or a write; a record uses
    // the stored title, a write the named method. The protocol is written afterwards, so in those
    // cases its quality already holds the trend verdict.
    const bool protocolWritten = WriteProtocolFiles(options, calibration, quality, methodTitle);

    const std::optional<Outcome> outcome = RecordOrWrite(options, calibration, quality, methodTitle);
    // When nothing was asked for, the command counts as having acted.
    const bool acted = !outcome || outcome->fault == core::MethodFault::None;
    if (!acted) std::fprintf(stderr, "ostrel-cli: %s\n", OutcomeError(*outcome).c_str());

    cli::JsonWriter json;
    WriteCalibration(json, calibration, quality, outcome, options.record);
    cli::PrintJson(json);
    // The JSON is printed whatever failed. The exit status then combines the chart, the protocol
    // files, --check and the record or write.
    const bool passed = !options.check || quality.accepted;
    return chartWritten && protocolWritten && passed && acted ? cli::kExitOk : cli::kExitFailed;
}

// A namespace-scope object, so the command is registered during static initialization, with its
// name, usage line, runner and help.
const cli::Registrar registrar{
    {kName,
     "calibrate [--stored] [--nav X] [--nav2 X] [--dolya X] [--level K=PATH]... [--chart FILE.png [--size WxH]] "
     "[--report FILE.pdf] [--csv FILE] [--check] [--record | --save-method TITLE] [--reason TEXT]",
     RunCalibrate, kHelp}};

}  // namespace
