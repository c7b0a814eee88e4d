/*
 * Builds the JSON object that describes a method write, after first sending each of the report's
 * notices to standard error. Fields come in a fixed order: "patched", then "from" on restore only,
 * "old", "new", "backup" and "record". An "error" field is added only when nothing was written.
 * Any value that is unusable is written as null, and report.Written() decides both the error field
 * and the exit status.
 */
#include "cli/MethodReport.h"

#include "cli/Command.h"
#include "cli/Json.h"

#include <cstdio>

namespace cli {

namespace {

// A coefficient's stored value is printed only when its fault is None; any other fault gives null
// instead of the number.
void Coefficient(JsonWriter& json, const char* key, const core::StoredCoefficient& stored) {
    json.Key(key);
    if (stored.fault == core::MethodFault::None)
        json.Double(stored.value);
    else
        json.Null();
}

void OptionalPath(JsonWriter& json, const char* key, const std::string& path) {
    json.Key(key);
    if (path.empty())
        json.Null();
    else
        json.String(path);
}

}  // namespace

std::string FaultText(const core::MethodWriteReport& report) {
    std::string text = core::MethodFaultText(report.fault);
    // The register's own reason is added after a colon only when there is one, so a fault that
    // needs no register reason keeps its plain text.
    if (!report.registerError.empty()) text += ": " + report.registerError;
    return text;
}

void WriteRegisterId(JsonWriter& json, const core::MethodWriteReport& report) {
    json.Key("record");
    // An id of zero or below means no record was made, and it prints as null.
    if (report.registerId > 0)
        json.Int(report.registerId);
    else
        json.Null();
}

int PrintMethodReport(const core::MethodWriteReport& report, bool restore) {
    for (const std::string& notice : report.notices) std::fprintf(stderr, "ostrel-cli: %s\n", notice.c_str());
    JsonWriter json;
    json.BeginObject().Field("patched", report.Written());
    if (restore) OptionalPath(json, "from", report.from);
    Coefficient(json, "old", report.oldCoefficient);
    Coefficient(json, "new", report.newCoefficient);
    OptionalPath(json, "backup", report.backup);
    WriteRegisterId(json, report);
    if (!report.Written()) {
        json.Field("error", FaultText(report));
        Failure(FaultText(report));  // exit status 1 always says why
    }
    json.EndObject();
    PrintJson(json);
    return report.Written() ? kExitOk : kExitFailed;
}

}  // namespace cli
