/*
 * Carries out three kinds of method change: saving a coefficient, recording a calibration without
 * touching the method, and restoring a kept copy. Each runs through one MethodChange that appends
 * JSON lines to the audit trail and enters outcome lines into the calibration register. Opening
 * the trail first settles what earlier runs left behind, namely chain findings not yet reported
 * and attempt lines with no outcome. A refused change leaves one line. A committed one keeps a
 * copy of the method, appends an attempt line, makes the change, then appends an outcome line with
 * the same id. Faults and notices end up in the MethodWriteReport handed back.
 */
#include "core/MethodWrite.h"

#include "chromatogram/Passport.h"
#include "core/AuditLog.h"
#include "core/Calc.h"
#include "core/CalibrationRecord.h"
#include "core/FileIo.h"
#include "core/MethodHistory.h"
#include "core/Quality.h"
#include "core/Register.h"
#include "core/Sha256.h"
#include "core/WriteSteps.h"
#include "platform/Account.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <utility>

#ifndef OSTREL_VERSION
#error "OSTREL_VERSION (the project's version) must be defined by the build"
#endif

namespace core {

namespace {

using Json = nlohmann::ordered_json;

// A line with this outcome is written just before the method is touched; SettleInterruptedWrites
// treats one with no later line of its id as a killed write.
constexpr const char* kAttempt = "attempt";
constexpr const char* kPassportStream = "Passport";

// Null means the system clock; every time written to the trail comes through Now().
Clock installedClock = nullptr;

std::chrono::system_clock::time_point Now() {
    return installedClock ? installedClock() : std::chrono::system_clock::now();
}

// "2026-12-10T10:15:00Z"; `zone` false for a time the data system recorded without its zone.
std::string IsoTime(std::chrono::sys_seconds moment, bool zone) {
    // Both forms are UTC; `zone` only adds or drops the trailing Z. tm counts years from 1900 and
    // months from 0, hence the + 1900 and + 1.
    const std::time_t seconds = moment.time_since_epoch().count();
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%s", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec, zone ? "Z" : "");
    return text;
}

std::string HostName() {
    char name[256] = {};
    // The buffer is zeroed and one byte held back, so the name stays NUL-terminated even if
    // truncated; a failure gives an empty host.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// A number as the command line's JSON writes it: not-a-number and the infinities as strings.
Json Number(double value) {
    // nlohmann::json writes NaN and the infinities as null, which could not be told from a missing
    // value, so they are kept as strings.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return value;
}

Json Coefficient(const StoredCoefficient& stored) {
    return stored.fault == MethodFault::None ? Number(stored.value) : Json(nullptr);
}

Json OptionalText(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

// Ties a write's attempt line to its outcome line.
std::string NewId() {
    std::random_device device;
    char text[33];
    // Four 32-bit draws at eight hex digits each give 32 characters, which with the NUL fill
    // text[33] exactly.
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", device(), device(), device(), device());
    return text;
}

// The account's full name: the first field of its GECOS ("Иванова Анна,,," -> "Иванова Анна").
std::string FullName() {
    const std::string gecos = platform::UserAccount().gecos;
    // Without a comma find gives npos, and substr keeps the whole field.
    return gecos.substr(0, gecos.find(','));
}

Json Header(const WriteOrigin& origin, const char* action) {
    // ordered_json keeps insertion order, so these fields lead every line as written; the register
    // keeps its own sorted form (core/CalibrationRecord.h).
    return Json{{"time", IsoTime(std::chrono::floor<std::chrono::seconds>(Now()), true)},
                {"user", platform::LoginName()},
                {"fullName", FullName()},
                {"host", HostName()},
                {"version", ProgramVersion()},
                {"program", origin.program},
                {"action", action}};
}

Json LevelsRecord(const Calibration& calibration) {
    Json levels = Json::array();
    // Every level gets an entry, even one with no path. Its sha256 and dateTime then stay null, as
    // they do when the file cannot be hashed or its passport cannot be read.
    for (int k = 0; k < CalibrationTable::kLevelCount; ++k) {
        const CalibrationLevel& level = calibration.table[k];
        Json entry{{"level", level.fraction},
                   {"path", level.path},
                   {"sha256", nullptr},
                   {"dateTime", nullptr},
                   {"sample", level.sampleName},
                   {"ethanolArea", Number(level.ethanolArea)},
                   {"standardArea", Number(level.standardArea)},
                   {"ethanolAmount", Number(level.ethanolAmount)},
                   {"standardAmount", Number(level.standardAmount)},
                   {"coefficient", Number(level.coefficient)}};
        if (!level.path.empty()) {
            if (const std::optional<std::string> hash = Sha256OfFile(level.path)) entry["sha256"] = *hash;
            chromatogram::Passport passport;
            if (passport.ReadFromFile(level.path, kPassportStream))
                entry["dateTime"] = IsoTime(passport.dateTime, false);
        }
        levels.push_back(std::move(entry));
    }
    return levels;
}

Json QualityRecord(const CalibrationQuality& quality) {
    Json deviations = Json::array();
    for (double d : quality.deviations) deviations.push_back(Number(d));
    return Json{{"deviations", std::move(deviations)},
                {"rsd", Number(quality.rsd)},
                {"spread", Number(quality.spread)},
                {"r2", Number(quality.r2)},
                {"blankRatio", Number(quality.blankRatio)},
                {"complete", quality.complete},
                {"maxSpread", Number(quality.maxSpread)},
                {"accepted", quality.accepted},
                {"problems", quality.problems}};
}

std::string StringField(const Json& object, const char* key) {
    // Gives "" for a missing key, a non-string value, or a line that is no object, since find on a
    // non-object returns end(). The null placeholders of unreadable lines rely on this.
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string FindingCode(AuditFinding::Kind kind) {
    // Every kind other than ChainBroken is reported as a torn line.
    return kind == AuditFinding::Kind::ChainBroken ? "chain-broken" : "torn-line";
}

// One method change from the opened trail to the outcome line.
class MethodChange {
public:
    MethodChange(std::string_view title, const char* action, const WriteOrigin& origin)
        : action_(action), origin_(origin), id_(NewId()) {
        report_.title = title;
        report_.path = MethodFilePath(title);
    }

    MethodWriteReport& Report() { return report_; }

    // Steps 1 and 2: false when the change ends here (Report() tells why).
    bool Begin(MethodFile::Mode mode) { return OpenTrail() && OpenMethod(mode); }

    // Step 1, and the register opened: false when the change ends here.
    bool OpenTrail() {
        std::optional<AuditLog> log = AuditLog::Open(AuditLogPath());
        // With no trail open, Refuse can only set the fault, since log_ is still empty.
        if (!log) return Refuse(MethodFault::AuditUnavailable);
        log_.emplace(std::move(*log));
        // Settling happens before this change writes anything, so lines about earlier runs come
        // before this change's lines.
        SettleTrail();
        return OpenRegister();
    }

    bool OpenMethod(MethodFile::Mode mode) {
        method_.emplace(MethodFile::Open(report_.title, mode));
        // When the open failed, Stored() returns that fault; the fallback below then tries a
        // read-only open.
        report_.oldCoefficient = method_->Stored();
        // A method that cannot be opened for writing (read-only, say) may still be read: the
        // record keeps the value the operator was shown, not a blank.
        if (method_->Fault() != MethodFault::None && report_.oldCoefficient.fault != MethodFault::None)
            report_.oldCoefficient = ReadStoredCoefficient(report_.title);
        // Refuse always returns false, so this is true only for a method opened without fault.
        return method_->Fault() == MethodFault::None || Refuse(method_->Fault());
    }

    MethodFile& Method() { return *method_; }

    // Records a change refused before anything was kept; returns false.
    bool Refuse(MethodFault fault) {
        // The fault is set even with no trail open; with one, the refusal line is also offered to
        // the register.
        report_.fault = fault;
        if (log_) {
            Json record = Record(MethodFaultCode(fault));
            record["error"] = ErrorText(fault);
            if (!log_->Append(record)) Notice({.kind = MethodWriteNotice::Kind::RefusalNotRecorded});
            Enter(record);
        }
        return false;
    }

    // Ends a "record": its line and its record. The audit line comes first, so that a record the
    // register refuses now is still added from the trail later.
    void Recorded() {
        Json record = Record("recorded");
        // Returning before Enter keeps the register from getting a "recorded" line that the trail
        // lacks.
        if (!log_->Append(record, "outcome-partial")) {
            report_.fault = MethodFault::AuditUnavailable;
            return;
        }
        Enter(record);
    }

    // Steps 3 to 6: keeps the method's bytes, records the attempt, lets `change` make the method
    // hold `after`, records the outcome.
    void Commit(const std::string& after, const std::function<MethodFault()>& change) {
        const std::string& before = method_->Bytes();
        // Both hashes are taken before anything changes; after_ is what the method should hash to
        // once the change succeeds.
        before_ = Sha256Hex(before);
        after_ = Sha256Hex(after);
        // The copy is kept before the attempt line so that line can name it; an empty path means
        // no copy, and the method is never touched.
        report_.backup = KeepCopy(report_.title, before, Now());
        if (report_.backup.empty()) {
            Refuse(MethodFault::BackupFailed);
            return;
        }
        if (!log_->Append(Record(kAttempt), "attempt-partial")) {
            // The copy stays: a kept copy that no line names is harmless, and removing it could
            // be cut short as well.
            report_.fault = MethodFault::AuditUnavailable;
            return;
        }
        PassWriteStep("attempt-recorded");
        // change() is the only step that touches the method. The attempt line before it lets a
        // later run settle a kill that comes before the outcome line.
        report_.fault = change();
        PassWriteStep("method-written");
        // After a failed change the file may hold anything, so after_ becomes its hash read back,
        // or null when it cannot be read.
        if (report_.fault != MethodFault::None) after_ = Sha256OfFile(report_.path).value_or("");
        Json outcome = Record(MethodFaultCode(report_.fault));
        if (report_.fault != MethodFault::None) outcome["error"] = ErrorText(report_.fault);
        // A lost outcome line leaves the attempt open; the next change's SettleInterruptedWrites
        // settles it by hash.
        if (!log_->Append(outcome, "outcome-partial")) Notice({.kind = MethodWriteNotice::Kind::OutcomeNotRecorded});
        PassWriteStep("outcome-recorded");
        Enter(outcome);
    }

private:
    std::string ErrorText(MethodFault fault) const {
        std::string text = MethodFaultText(fault);
        // The database's reason is added only for RegisterUnavailable, and only when OpenRegister
        // kept one.
        if (fault == MethodFault::RegisterUnavailable && !report_.registerError.empty())
            text += ": " + report_.registerError;
        return text;
    }

    // The register, and in it every outcome of the trail it does not have yet (what was written
    // while it could not be reached, and the history from before it existed).
    bool OpenRegister() {
        // Failing to open the register refuses the change; failing to import the trail below is
        // only a notice, and the change goes on.
        RegisterResult<std::unique_ptr<Register>> opened = Register::Open(ConfiguredRegisterLocation());
        if (!opened) {
            report_.registerError = opened.error;
            return Refuse(MethodFault::RegisterUnavailable);
        }
        register_ = std::move(*opened.value);
        if (const RegisterResult<std::size_t> imported = ImportAuditTrail(*register_, log_->Lines()); !imported)
            Notice({.kind = MethodWriteNotice::Kind::RegisterNotImported, .detail = imported.error});
        return true;
    }

    // The register's record of an outcome line.
    void Enter(const Json& line) {
        // Nothing is entered without a register or for a line that tells no outcome. A refused
        // insert becomes a notice, because the trail still holds the line.
        if (!register_) return;
        const std::optional<RegisterRecord> record =
            RecordOfAuditLine(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        if (!record) return;
        const RegisterResult<std::int64_t> id = register_->Insert(*record);
        if (id)
            report_.registerId = *id.value;
        else
            Notice({.kind = MethodWriteNotice::Kind::RegisterNotRecorded, .detail = id.error});
    }

    void Notice(MethodWriteNotice notice) {
        // Each notice is kept twice, as Russian text and as the structured notice, in the same
        // order.
        report_.notices.push_back(RussianText(NoticeMessage(notice)));
        report_.trailNotices.push_back(std::move(notice));
    }

    Json Record(const std::string& outcome) {
        // Each call builds the line afresh from the report, so a change's lines differ only in
        // what changed between calls: outcome, after, backup, error.
        Json record = Header(origin_, action_);
        record["method"] = report_.title;
        record["file"] = report_.path;
        record["outcome"] = outcome;
        record["old"] = Coefficient(report_.oldCoefficient);
        record["new"] = Coefficient(report_.newCoefficient);
        record["backup"] = OptionalText(report_.backup);
        if (!report_.from.empty()) record["from"] = report_.from;
        record["before"] = OptionalText(before_);
        record["after"] = OptionalText(after_);
        if (origin_.calibration) {
            const Calibration& c = *origin_.calibration;
            record["inputs"] = Json{{"nav", Number(c.nav)}, {"nav2", Number(c.nav2)}, {"dolya", Number(c.dolya)}};
            // Built once per change and reused, so every line of the change carries the same
            // hashes and passport times and the files are read once.
            if (levels_.is_null()) levels_ = LevelsRecord(c);
            record["levels"] = levels_;
        }
        if (origin_.calibration) record["average"] = Number(origin_.calibration->averageCoefficient);
        if (origin_.quality) record["quality"] = QualityRecord(*origin_.quality);
        if (!origin_.reason.empty()) record["reason"] = origin_.reason;
        // A calibration without a verdict gets an explicit null; a change without a calibration
        // has no trendVerdict key at all.
        if (!origin_.trendVerdictJson.empty()) {
            // A verdict that is no JSON is kept as the text it is rather than lost.
            Json verdict = Json::parse(origin_.trendVerdictJson, nullptr, false);
            record["trendVerdict"] = verdict.is_discarded() ? Json(origin_.trendVerdictJson) : std::move(verdict);
        } else if (origin_.calibration) {
            record["trendVerdict"] = nullptr;
        }
        record["id"] = id_;
        return record;
    }

    // Step 1: what the trail shows that nobody was told yet.
    void SettleTrail() {
        std::vector<Json> lines;
        // A line that is no JSON object becomes null, so index i still stands for trail line i +
        // 1.
        for (const std::string& text : log_->Lines().lines) {
            Json line = Json::parse(text, nullptr, false);
            lines.push_back(line.is_object() ? std::move(line) : Json());
        }
        ReportFindings(lines);
        SettleInterruptedWrites(lines);
    }

    // A chain break or torn line is said once: the "audit-check" line that says it keeps it from
    // being said again.
    void ReportFindings(const std::vector<Json>& lines) {
        // Pairs of finding code and line number already reported by an audit-check line; a finding
        // is reported only when its pair is absent.
        std::set<std::pair<std::string, std::size_t>> said;
        for (const Json& line : lines)
            if (StringField(line, "action") == "audit-check" && line.contains("line") &&
                line["line"].is_number_unsigned())
                said.emplace(StringField(line, "outcome"), line["line"].get<std::size_t>());
        for (const AuditFinding& finding : CheckAuditChain(log_->Lines())) {
            const std::string code = FindingCode(finding.kind);
            if (said.contains({code, finding.line})) continue;
            Json record = Header(origin_, "audit-check");
            record["file"] = log_->Path();
            record["outcome"] = code;
            record["line"] = finding.line;
            record["error"] = AuditFindingText(finding);
            // The Append result is unchecked; a finding whose line is lost has no audit-check
            // line, so it is reported again next time.
            log_->Append(std::move(record));
            Notice({.kind = MethodWriteNotice::Kind::TrailFinding, .finding = finding});
        }
    }

    // An attempt line without an outcome line after it: its writer was killed. What became of the
    // method shows in its hash: the "before" of the next change of the same file, or else its
    // hash now.
    void SettleInterruptedWrites(const std::vector<Json>& lines) {
        // Example: attempt A at 3, outcome A at 4, attempt B at 7 leave {B: 7}. Any later line
        // with the id removes it, and a repeated attempt keeps the latest index.
        std::map<std::string, std::size_t> open;  // id -> index of the attempt line
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string id = StringField(lines[i], "id");
            if (id.empty()) continue;
            if (StringField(lines[i], "outcome") == kAttempt)
                open[id] = i;
            else
                open.erase(id);
        }
        std::vector<std::size_t> attempts;
        for (const auto& [id, index] : open) attempts.push_back(index);
        // The map is ordered by id, not position, so indices are sorted to settle the oldest
        // first.
        std::sort(attempts.begin(), attempts.end());
        for (const std::size_t index : attempts) {
            const Json& attempt = lines[index];
            const std::string file = StringField(attempt, "file");
            std::optional<std::string> state;
            // The first later line about the same file with a before hash shows the file as the
            // next change found it; only without one is the file hashed now.
            for (std::size_t j = index + 1; j < lines.size() && !state; ++j)
                if (StringField(lines[j], "file") == file && !StringField(lines[j], "before").empty())
                    state = StringField(lines[j], "before");
            if (!state) state = Sha256OfFile(file).value_or("");
            // A state equal to the attempt's after means the write reached the file, equal to its
            // before means it did not, and anything else, "" from an unreadable file included, is
            // unknown.
            const char* outcome = *state == StringField(attempt, "after")    ? "written"
                                  : *state == StringField(attempt, "before") ? "interrupted"
                                                                             : "unknown";
            Json record = Header(origin_, StringField(attempt, "action").c_str());
            // Fresh header fields win; every other field of the attempt, its id included, is
            // copied, except prev.
            for (const auto& [key, value] : attempt.items())
                if (!record.contains(key) && key != "prev") record[key] = value;
            record["outcome"] = outcome;
            // The attempt's 1-based trail line, the number the notice shows.
            record["attempt"] = index + 1;
            log_->Append(std::move(record));
            using Kind = MethodWriteNotice::Kind;
            Notice({.kind = outcome == std::string("written")       ? Kind::InterruptedWritten
                            : outcome == std::string("interrupted") ? Kind::InterruptedUnchanged
                                                                    : Kind::InterruptedUnknown,
                    .method = StringField(attempt, "method"),
                    .line = index + 1});
        }
    }

    const char* action_;
    // Held by reference, so the WriteOrigin must outlive the change, as it does in the three
    // functions below.
    const WriteOrigin& origin_;
    std::string id_;
    MethodWriteReport report_;
    std::optional<AuditLog> log_;
    std::unique_ptr<Register> register_;
    std::optional<MethodFile> method_;
    std::string before_, after_;
    Json levels_;
};

}  // namespace

Message NoticeMessage(const MethodWriteNotice& notice) {
    using Kind = MethodWriteNotice::Kind;
    const auto text = [](const char* russian, std::vector<Message> arguments = {}) {
        return Message{"MethodWriteNotice", russian, std::move(arguments)};
    };
    // %1 and %2 are used only by the three interrupted-write messages.
    const std::vector<Message> write = {Message::Data(notice.method), Message::Data(std::to_string(notice.line))};
    switch (notice.kind) {
    case Kind::TrailFinding:
        return text(QT_TRANSLATE_NOOP("MethodWriteNotice", "Журнал изменений, %1."),
                    {AuditFindingMessage(notice.finding)});
    case Kind::InterruptedWritten:
        return text(QT_TRANSLATE_NOOP("MethodWriteNotice",
                                      "Запись в метод «%1» (строка %2 журнала изменений) была прервана: метод был "
                                      "записан."),
                    write);
    case Kind::InterruptedUnchanged:
        return text(QT_TRANSLATE_NOOP("MethodWriteNotice",
                                      "Запись в метод «%1» (строка %2 журнала изменений) была прервана: метод "
                                      "остался прежним."),
                    write);
    case Kind::InterruptedUnknown:
        return text(QT_TRANSLATE_NOOP("MethodWriteNotice",
                                      "Запись в метод «%1» (строка %2 журнала изменений) была прервана: метод с "
                                      "тех пор изменён, исход неизвестен."),
                    write);
    case Kind::RefusalNotRecorded:
        return text(QT_TRANSLATE_NOOP("MethodWriteNotice", "Отказ не удалось записать в журнал изменений."));
    case Kind::OutcomeNotRecorded:
        return text(QT_TRANSLATE_NOOP("MethodWriteNotice",
                                      "Исход записи не удалось внести в журнал изменений; строка попытки в "
                                      "журнале есть, исход будет внесён при следующей записи."));
    case Kind::RegisterNotRecorded:
        return text(QT_TRANSLATE_NOOP("MethodWriteNotice",
                                      "Запись не удалось внести в журнал градуировок (%1); в журнале изменений "
                                      "она есть и будет внесена в журнал градуировок при следующем открытии."),
                    {Message::Data(notice.detail)});
    case Kind::RegisterNotImported:
        return text(QT_TRANSLATE_NOOP("MethodWriteNotice",
                                      "Прежние записи журнала изменений не удалось внести в журнал градуировок "
                                      "(%1); они будут внесены при следующем открытии."),
                    {Message::Data(notice.detail)});
    }
    return Message::Data("?");
}

std::string ProgramVersion() { return OSTREL_VERSION; }

// Returns the clock it replaces, so a caller can put it back; null restores the system clock.
Clock SetClock(Clock clock) { return std::exchange(installedClock, clock); }

MethodWriteReport SaveCoefficient(std::string_view title, double coefficient, const WriteOrigin& origin) {
    MethodChange change(title, "save-method", origin);
    // Set before anything can fail, so every refusal line records the coefficient that was asked
    // for.
    change.Report().newCoefficient = {MethodFault::None, coefficient};
    if (!change.Begin(MethodFile::Mode::ReadWrite)) return change.Report();
    // Checked only after the trail and method are open, so a rejected value still leaves a refusal
    // line with the old coefficient.
    if (!std::isfinite(coefficient) || coefficient <= 0) {
        change.Refuse(MethodFault::BadCoefficient);
        return change.Report();
    }
    std::size_t p = 0;
    // A missing or cut record is refused here, before Commit keeps a copy or writes an attempt
    // line.
    if (const MethodFault fault = change.Method().FindRecord(p); fault != MethodFault::None) {
        change.Refuse(fault);
        return change.Report();
    }
    // Patched gives the bytes Patch will leave, whose hash becomes the attempt's after.
    change.Commit(change.Method().Patched(coefficient), [&] { return change.Method().Patch(coefficient); });
    return change.Report();
}

MethodWriteReport RecordCalibration(std::string_view title, const WriteOrigin& origin) {
    MethodChange change(title, "record", origin);
    MethodWriteReport& report = change.Report();
    // With no title there is no method, so report.path is cleared and no file is named.
    if (title.empty()) report.path.clear();
    // Without a calibration the average is NaN, which the check below refuses as BadCoefficient.
    const double average = origin.calibration ? origin.calibration->averageCoefficient : std::nan("");
    report.newCoefficient = {MethodFault::None, average};
    // The method is only read under a short lock; this change never opens it for writing.
    if (!title.empty()) report.oldCoefficient = ReadStoredCoefficient(title);
    if (!change.OpenTrail()) return report;
    if (!std::isfinite(average) || average <= 0) {
        change.Refuse(MethodFault::BadCoefficient);
        return report;
    }
    change.Recorded();
    return report;
}

MethodWriteReport RestoreMethod(std::string_view title, std::string_view from, const WriteOrigin& origin) {
    MethodChange change(title, "restore-method", origin);
    MethodWriteReport& report = change.Report();
    if (from.empty()) {
        const std::vector<KeptCopy> copies = ListKeptCopies(title);
        // Without an explicit source the last entry of ListKeptCopies is used. With none, from
        // stays empty and NoKeptCopy is refused once the method is open.
        if (!copies.empty()) report.from = copies.back().path;
    } else {
        report.from = from;
    }
    if (!change.Begin(MethodFile::Mode::ReadWrite)) return report;
    std::optional<std::string> copy;
    if (!report.from.empty()) {
        // O_NONBLOCK keeps the open from waiting on a FIFO; a copy that cannot be opened or read
        // leaves copy empty.
        const int fd = ::open(report.from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            copy = ReadAll(fd);
            ::close(fd);
        }
    }
    if (!copy) {
        change.Refuse(MethodFault::NoKeptCopy);
        return report;
    }
    // A copy with no readable record still replaces the method; the report then holds that fault
    // and the line a null new.
    report.newCoefficient = StoredCoefficientOf(*copy);
    change.Commit(*copy, [&] { return change.Method().Replace(*copy); });
    return report;
}

}  // namespace core
