// ostrel-cli register list [--method TITLE] [--since DATE] [--csv]
// ostrel-cli register show ID
// ostrel-cli register verify
// ostrel-cli register init [--print-sql]
// The lab's calibration register (core/Register.h): its records listed, one shown whole, all of
// them checked against their hashes, and the schema made by the lab's administrator. Every
// command but init opens the register as the program does, adding the user's audit trail lines
// it lacks first.
#include "cli/Command.h"
#include "cli/Json.h"
#include "core/CalibrationRecord.h"
#include "core/ProtocolCsv.h"
#include "core/Register.h"
#include "core/Settings.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kName = "register";
constexpr const char* kHelp =
    "The lab's calibration register: one record per method write, restore and \"Записать в журнал\",\n"
    "kept in a SQLite file ($XDG_DATA_HOME/Tarnwick/Ostrel/register.sqlite) or in the PostgreSQL\n"
    "database that the machine's value \"Register\" (HKEY_LOCAL_MACHINE\\Software\\Tarnwick\\Velmora\\\n"
    "Ostrel) names by its connection string; a value that is an absolute path names a SQLite file on a\n"
    "local disk. Opening it first adds the records of this user's audit trail it does not have yet.\n"
    "\n"
    "  register list [--method TITLE] [--since DATE] [--csv]\n"
    "      the records, newest last, as a JSON array of {id, time, user, host, action, method,\n"
    "      outcome, coefficient, accepted, reason, auditId, sha256}; --method keeps one method's,\n"
    "      --since those made at or after DATE (UTC, \"2026-12-01\" or \"2026-12-01T08:00:00Z\");\n"
    "      --csv prints the same as CSV with a header row (RFC 4180, CR LF)\n"
    "  register show ID\n"
    "      the record's body: the whole calibration as recorded (JSON)\n"
    "  register verify\n"
    "      checks every record: its body still has the SHA-256 stored with it and its columns say\n"
    "      what its body says; the first changed record is named on standard error\n"
    "  register init [--print-sql]\n"
    "      makes the schema (on PostgreSQL with the roles ostrel_operator, who may SELECT and INSERT\n"
    "      only, and ostrel_admin, who migrates), or prints its SQL for the database's administrator\n"
    "\n"
    "exit status: 0 done; 1 the register cannot be opened or read, no such record, or verify found\n"
    "a changed record; 2 usage error.\n";

// Opens the configured register, or reports the reason through cli::Failure and returns null.
// Callers then only return kExitFailed, with no second message.
std::unique_ptr<core::Register> OpenOrSay() {
    core::RegisterResult<std::unique_ptr<core::Register>> opened = core::OpenLabRegister();
    if (!opened) {
        cli::Failure("cannot open the calibration register: " + opened.error);
        return nullptr;
    }
    // The register is moved out of the result, so ownership passes to the caller.
    return std::move(*opened.value);
}

// Writes one element of the list array; its keys and their order match the CSV header in
// ListedCsv.
void WriteListedRecord(cli::JsonWriter& json, const core::RegisterRecord& r) {
    json.BeginObject()
        .Field("id", r.id)
        .Field("time", r.time)
        .Field("user", r.user)
        .Field("host", r.host)
        .Field("action", r.action)
        .Field("method", r.method)
        .Field("outcome", r.outcome)
        .Field("coefficient", r.coefficient)
        .Field("accepted", r.accepted)
        .Field("reason", r.reason)
        .Field("auditId", r.auditId)
        .Field("sha256", r.sha256)
        .EndObject();
}

// Builds the whole CSV in memory: the header, then one row per record, each ended by CR LF. Text
// columns go through CsvTextField and the coefficient through CsvNumberField, while id and sha256
// are added as they are and accepted becomes true or false.
std::string ListedCsv(const std::vector<core::RegisterRecord>& records) {
    std::string csv = "id,time,user,host,action,method,outcome,coefficient,accepted,reason,auditId,sha256\r\n";
    for (const core::RegisterRecord& r : records) {
        csv += std::to_string(r.id) + "," + core::CsvTextField(r.time) + "," + core::CsvTextField(r.user) + "," +
               core::CsvTextField(r.host) + "," + core::CsvTextField(r.action) + "," + core::CsvTextField(r.method) +
               "," + core::CsvTextField(r.outcome) + "," + core::CsvNumberField(r.coefficient) + "," +
               (r.accepted ? "true" : "false") + "," + core::CsvTextField(r.reason) + "," +
               core::CsvTextField(r.auditId) + "," + r.sha256 + "\r\n";
    }
    return csv;
}

int List(std::span<const std::string> args) {
    core::RegisterQuery query;
    bool csv = false;
    // Options may come in any order; a later --method or --since replaces an earlier one.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--csv") {
            csv = true;
        } else if ((args[i] == "--method" || args[i] == "--since") && i + 1 < args.size()) {
            (args[i] == "--method" ? query.method : query.since) = args[i + 1];
            // The ternary picks the query field, so one branch serves both options; skipping the
            // value keeps it from being read as an argument. A --method or --since with nothing
            // after it falls through to the usage error.
            ++i;
        } else {
            return cli::UsageError(kName, "unexpected argument to register list: '" + args[i] + "'");
        }
    }
    const std::unique_ptr<core::Register> reg = OpenOrSay();
    if (!reg) return cli::kExitFailed;
    // The query goes to the register as parsed; the DATE text is not checked here.
    const auto records = reg->List(query);
    if (!records) return cli::Failure("cannot read the calibration register: " + records.error);
    if (csv) {
        const std::string text = ListedCsv(*records.value);
        // fwrite writes the text's exact bytes, with no format processing.
        std::fwrite(text.data(), 1, text.size(), stdout);
        return cli::kExitOk;
    }
    cli::JsonWriter json;
    json.BeginArray();
    for (const core::RegisterRecord& r : *records.value) WriteListedRecord(json, r);
    json.EndArray();
    cli::PrintJson(json);
    return cli::kExitOk;
}

int Show(std::span<const std::string> args) {
    if (args.size() != 1) return cli::UsageError(kName, "register show takes one record id");
    std::int64_t id = 0;
    // from_chars reads decimal digits with an optional leading minus and reports overflow as an
    // error.
    const auto [end, error] = std::from_chars(args[0].data(), args[0].data() + args[0].size(), id);
    // The end check rejects trailing text such as "12abc", and the id <= 0 check rejects "0" and
    // "-3".
    if (error != std::errc() || end != args[0].data() + args[0].size() || id <= 0)
        return cli::UsageError(kName, "not a record id: '" + args[0] + "'");
    const std::unique_ptr<core::Register> reg = OpenOrSay();
    if (!reg) return cli::kExitFailed;
    const auto found = reg->Find(id);
    if (!found) return cli::Failure("cannot read the calibration register: " + found.error);
    // Find separates a read failure (the outer result) from a missing record (an empty inner
    // value); both exit with status 1, each with its own message.
    if (!*found.value) return cli::Failure("the register has no record " + args[0]);
    // The stored body is printed unchanged, with one newline added.
    const std::string body = (*found.value)->body + "\n";
    std::fwrite(body.data(), 1, body.size(), stdout);
    return cli::kExitOk;
}

int Verify(std::span<const std::string> args) {
    if (!args.empty()) return cli::UsageError(kName, "register verify takes no arguments");
    const std::unique_ptr<core::Register> reg = OpenOrSay();
    if (!reg) return cli::kExitFailed;
    // An empty query lists every record, so every record is checked.
    const auto records = reg->List({});
    if (!records) return cli::Failure("cannot read the calibration register: " + records.error);
    // Stops at the first record whose RecordDefect text is not empty and exits with status 1;
    // records after it are not checked.
    for (const core::RegisterRecord& r : *records.value)
        if (const std::string defect = core::RecordDefect(r); !defect.empty())
            return cli::Failure("register record " + std::to_string(r.id) + " has been changed: " + defect);
    // Reached only when every record passed, so "changed" is always 0 here; %zu matches the size_t
    // count.
    std::printf("{\"records\": %zu, \"changed\": 0}\n", records.value->size());
    return cli::kExitOk;
}

int Init(std::span<const std::string> args) {
    // Only no arguments, or exactly --print-sql, are accepted.
    if (args.size() > 1 || (args.size() == 1 && args[0] != "--print-sql"))
        return cli::UsageError(kName, "register init takes only --print-sql");
    // Init works from the configured location alone and never calls OpenLabRegister.
    const core::RegisterLocation location = core::ConfiguredRegisterLocation();
    if (!args.empty()) {
        // With --print-sql nothing is made; only the SQL for the configured backend is printed.
        const std::string sql = core::RegisterInitSql(location.backend);
        std::fwrite(sql.data(), 1, sql.size(), stdout);
        return cli::kExitOk;
    }
    // InitRegister signals failure with a non-empty string, so an empty string means the schema
    // was made.
    if (const std::string failure = core::InitRegister(location); !failure.empty())
        return cli::Failure("cannot make the calibration register: " + failure);
    cli::JsonWriter json;
    // Only Postgres is named "postgresql", so any other backend prints as "sqlite".
    json.BeginObject()
        .Field("backend", location.backend == core::RegisterLocation::Backend::Postgres ? "postgresql" : "sqlite")
        .Field("target", location.target)
        .EndObject();
    cli::PrintJson(json);
    return cli::kExitOk;
}

int RunRegister(std::span<const std::string> args) {
    if (args.empty()) return cli::UsageError(kName, "expected list, show, verify or init");
    // Done once here for all four subcommands, before any of them reads the register's location.
    core::UseApplicationRegistryKey();
    const std::string& what = args[0];
    // The subcommand word is dropped, so each handler sees only its own arguments.
    const std::span<const std::string> rest = args.subspan(1);
    if (what == "list") return List(rest);
    if (what == "show") return Show(rest);
    if (what == "verify") return Verify(rest);
    if (what == "init") return Init(rest);
    return cli::UsageError(kName, "unknown register command '" + what + "'");
}

// A namespace-scope object, built during static initialisation, that hands the name, usage line,
// handler and help text to cli::Registrar.
const cli::Registrar registrar{
    {kName,
     "register list [--method TITLE] [--since DATE] [--csv] | show ID | verify | init [--print-sql]",
     RunRegister, kHelp}};

}  // namespace
