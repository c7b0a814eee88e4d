// ostrel-cli trend TITLE [--png FILE.png [--size WxH]]
// The control chart of the method TITLE from the lab's register (core/Trend.h): its accepted,
// written calibrations oldest first, each with the limits it was judged against, the limits the
// next calibration will be judged against, and every rule that fires with the point where it
// fires. --png draws the chart as well (done by ostrel-cli-gui, cli/WindowProgram.h).
#include "cli/Command.h"
#include "cli/Json.h"
#include "cli/PictureSize.h"
#include "cli/WindowProgram.h"
#include "core/CalibrationRecord.h"
#include "core/Register.h"
#include "core/Settings.h"
#include "core/Trend.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kName = "trend";
// The default picture size when --size is not given.
constexpr int kChartWidth = 800;
constexpr int kChartHeight = 400;
constexpr const char* kHelp =
    "Prints the control chart of the method TITLE from the lab's register: its accepted calibrations\n"
    "whose average was written, oldest first, as JSON:\n"
    "  {\"method\", \"window\": N, \"points\": [{\"id\", \"time\" (UTC), \"coefficient\", \"limits\"}],\n"
    "   \"limits\": the next calibration's, \"rules\": [{\"rule\", \"index\", \"id\", \"side\"}]}\n"
    "where limits are {\"centre\", \"sigma\", \"warning\": [low, high], \"action\": [low, high], \"basis\"}\n"
    "made of the N points before (N = TrendPoints, 20 by default), or null with fewer than 5 (too\n"
    "few data). A rule is \"beyond-action\", \"two-of-three\", \"four-of-five\" or \"eight-on-one-side\";\n"
    "its index counts the points from 0, its side is \"above\" or \"below\" the centre line.\n"
    "\n"
    "options:\n"
    "  --png FILE.png  also draw the chart into FILE.png (done by ostrel-cli-gui)\n"
    "  --size WxH      the picture's size in pixels, 1 to 8192 each (default 800x400)\n"
    "\n"
    "exit status: 0 printed; 1 the register cannot be read or the picture not written; 2 usage error.\n";

// Writes null when there are no limits. Otherwise it writes an object with the centre, sigma, the
// warning and action bounds as [low, high] pairs, and the basis count as an integer.
void WriteLimits(cli::JsonWriter& json, const std::optional<core::TrendLimits>& limits) {
    if (!limits) {
        json.Null();
        return;
    }
    json.BeginObject()
        .Field("centre", limits->centre)
        .Field("sigma", limits->sigma)
        .Key("warning").BeginArray().Double(limits->warningLow).Double(limits->warningHigh).EndArray()
        .Key("action").BeginArray().Double(limits->actionLow).Double(limits->actionHigh).EndArray()
        .Field("basis", static_cast<std::int64_t>(limits->basis))
        .EndObject();
}

int RunTrend(std::span<const std::string> args) {
    std::optional<std::string> title, png;
    std::optional<cli::PictureSize> size;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Both options take the next argument as their value, so an option with nothing after it
        // is a usage error.
        if (arg == "--png" || arg == "--size") {
            if (i + 1 >= args.size()) return cli::UsageError(kName, arg + " needs a value");
            const std::string& value = args[++i];
            if (arg == "--png") {
                png = value;
            } else {
                // A size that cannot be parsed stops the command with a usage error before the
                // register is touched.
                size = cli::ParsePictureSize(value);
                if (!size) return cli::UsageError(kName, cli::PictureSizeError(value));
            }
        } else if (!title && !(arg.size() > 1 && arg[0] == '-')) {
            // The first argument that is not an option becomes the title. A lone "-" or an empty
            // string also counts as a title, while a second title or any other dash argument is
            // rejected.
            title = arg;
        } else {
            return cli::UsageError(kName, "unexpected argument: '" + arg + "'");
        }
    }
    if (!title) return cli::UsageError(kName, "the method's title is missing");
    // --size on its own is refused rather than ignored.
    if (size && !png) return cli::UsageError(kName, "--size without --png");
    // When this program has no chart writer, the command ends here with whatever
    // RunInWindowProgram returns, before the register is opened.
    if (png && !cli::TheDrawing().writeTrendChart) return cli::RunInWindowProgram("--png");

    core::UseApplicationRegistryKey();
    // The window size is read only after the application's registry key is selected.
    const std::size_t window = core::ReadTrendPoints();
    core::RegisterResult<std::unique_ptr<core::Register>> opened = core::OpenLabRegister();
    if (!opened) return cli::Failure("cannot open the register: " + opened.error);
    const core::RegisterResult<std::vector<core::TrendSample>> samples = (*opened.value)->Trend(*title, 0);
    if (!samples) return cli::Failure("cannot read the register: " + samples.error);

    // Only the coefficients go to AnalyseTrend. Its results keep the samples' order, so
    // pointLimits[i] and firing.index lead back to the sample holding the id and time.
    std::vector<double> values;
    values.reserve(samples.value->size());
    for (const core::TrendSample& sample : *samples.value) values.push_back(sample.coefficient);
    const core::TrendAnalysis analysis = core::AnalyseTrend(values, window);

    cli::JsonWriter json;
    json.BeginObject().Field("method", *title).Field("window", static_cast<std::int64_t>(window));
    json.Key("points").BeginArray();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const core::TrendSample& sample = (*samples.value)[i];
        json.BeginObject().Field("id", sample.id).Field("time", sample.time).Field("coefficient", sample.coefficient);
        // The limits at position i belong to the i-th point; they are null for early points with
        // too few data before them.
        WriteLimits(json.Key("limits"), analysis.pointLimits[i]);
        json.EndObject();
    }
    json.EndArray();
    // The limits for the next calibration are written in the same shape as each point's limits.
    WriteLimits(json.Key("limits"), analysis.next);
    json.Key("rules").BeginArray();
    // Each firing's index selects its sample, which gives the record id. A positive side prints as
    // "above"; zero or a negative side prints as "below".
    for (const core::TrendFiring& firing : analysis.firings)
        json.BeginObject()
            .Field("rule", core::TrendRuleCode(firing.rule))
            .Field("index", static_cast<std::int64_t>(firing.index))
            .Field("id", (*samples.value)[firing.index].id)
            .Field("side", firing.side > 0 ? "above" : "below")
            .EndObject();
    json.EndArray().EndObject();
    cli::PrintJson(json);

    // The JSON is already printed, so a chart that fails still leaves it on standard output, while
    // the exit status becomes 1.
    if (png) {
        // Without --size the picture is 800 by 400 pixels.
        const cli::PictureSize picture = size.value_or(cli::PictureSize{kChartWidth, kChartHeight});
        if (const std::optional<std::string> failure =
                cli::TheDrawing().writeTrendChart(*png, values, window, picture.width, picture.height))
            return cli::Failure("cannot write the chart: " + *failure);
    }
    return cli::kExitOk;
}

const cli::Registrar registrar{{kName, "trend TITLE [--png FILE.png [--size WxH]]", RunTrend, kHelp}};

}  // namespace
