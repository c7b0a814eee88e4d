/*
 * Turns lines of the JSON audit trail into register records and checks records against their own
 * bodies. RecordOfAuditLine parses a line, drops its "prev" field and stores the rest as one
 * canonical text with its SHA-256; Columns fills the record's columns from that JSON. RecordDefect
 * later re-hashes and re-parses the body and compares every column with it. ImportAuditTrail feeds
 * the trail through RecordOfAuditLine into a Register, and OpenLabRegister runs that import right
 * after opening the configured register.
 */
#include "core/CalibrationRecord.h"

#include "core/Sha256.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace core {

namespace {

using Json = nlohmann::json;

std::string Text(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double NumberOr(const Json& object, const char* key, double fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

// The record's columns, as the body says them.
RegisterRecord Columns(const Json& line) {
    RegisterRecord r;
    r.time = Text(line, "time");
    r.user = Text(line, "user");
    r.host = Text(line, "host");
    r.action = Text(line, "action");
    r.method = Text(line, "method");
    r.outcome = Text(line, "outcome");
    // The calibration's average where there was one; else what the write put into the method.
    r.coefficient = NumberOr(line, "average", NumberOr(line, "new", std::numeric_limits<double>::quiet_NaN()));
    const auto quality = line.find("quality");
    // Only the boolean true under an object "quality" counts; a missing, non-object or non-boolean
    // value gives false.
    r.accepted = quality != line.end() && quality->is_object() && quality->value("accepted", false) == true;
    r.reason = Text(line, "reason");
    r.auditId = Text(line, "id");
    return r;
}

// NaN never equals itself, so without this a record with no coefficient would always be reported
// as disagreeing with its body.
bool SameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

// One line without indentation, non-ASCII kept as UTF-8 and invalid UTF-8 replaced instead of
// throwing, so one object always yields the same text and hence the same hash.
std::string CanonicalJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::optional<RegisterRecord> RecordOfAuditLine(std::string_view text) {
    // Parsed without exceptions: malformed text gives a discarded value, which is no object and so
    // no record.
    Json line = Json::parse(text, nullptr, false);
    if (!line.is_object()) return std::nullopt;
    line.erase("prev");
    const std::string outcome = Text(line, "outcome");
    // Lines lacking an id or outcome, "attempt" lines and audit-check entries give no record.
    if (Text(line, "id").empty() || outcome.empty() || outcome == "attempt" || Text(line, "action") == "audit-check")
        return std::nullopt;
    RegisterRecord record = Columns(line);
    record.body = CanonicalJson(line);
    record.sha256 = Sha256Hex(record.body);
    return record;
}

std::string RecordDefect(const RegisterRecord& record) {
    if (Sha256Hex(record.body) != record.sha256) return "its body does not have the SHA-256 stored with it";
    const Json body = Json::parse(record.body, nullptr, false);
    if (!body.is_object()) return "its body is no JSON object";
    const RegisterRecord said = Columns(body);
    const std::pair<const char*, bool> columns[] = {
        {"made_at", said.time == record.time},
        {"login", said.user == record.user},
        {"host", said.host == record.host},
        {"action", said.action == record.action},
        {"method", said.method == record.method},
        {"outcome", said.outcome == record.outcome},
        {"coefficient", SameNumber(said.coefficient, record.coefficient)},
        {"accepted", said.accepted == record.accepted},
        {"reason", said.reason == record.reason},
        {"audit_id", said.auditId == record.auditId},
    };
    for (const auto& [column, agrees] : columns)
        if (!agrees) return std::string("its column ") + column + " does not say what its body says";
    // An empty string means the record agrees with its body.
    return {};
}

RegisterResult<std::size_t> ImportAuditTrail(Register& register_, const AuditLines& trail) {
    std::size_t added = 0;
    for (const std::string& line : trail.lines) {
        const std::optional<RegisterRecord> record = RecordOfAuditLine(line);
        if (!record) continue;
        const RegisterResult<bool> has = register_.HasAuditId(record->auditId);
        if (!has) return {std::nullopt, has.error};
        // An audit id already in the register is skipped, so importing the same trail again adds
        // nothing.
        if (*has.value) continue;
        const RegisterResult<std::int64_t> id = register_.Insert(*record);
        // The first register error ends the import; earlier insertions are not undone here.
        if (!id) return {std::nullopt, id.error};
        ++added;
    }
    return {added, {}};
}

RegisterResult<std::unique_ptr<Register>> OpenLabRegister() {
    RegisterResult<std::unique_ptr<Register>> opened = Register::Open(ConfiguredRegisterLocation());
    if (!opened) return opened;
    if (const std::string path = AuditLogPath(); !path.empty()) {
        const std::optional<AuditLines> trail = ReadAuditLog(path);
        // On an unreadable trail or a failed import the opened register is released and only the
        // error is returned.
        if (!trail) return {std::nullopt, "the audit trail " + path + " cannot be read"};
        const RegisterResult<std::size_t> imported = ImportAuditTrail(**opened.value, *trail);
        if (!imported) return {std::nullopt, imported.error};
    }
    return opened;
}

}  // namespace core
