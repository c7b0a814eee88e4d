/*
 * Builds a protocol's level table as CSV text: a header row from the column names, then one row
 * per level, with fields joined by commas and each line ended by CR LF. Text fields get a formula
 * guard and then quoting. Numbers are written as their shortest round-trip text, and a value that
 * is not finite becomes an empty field. The field array and the column list must stay the same
 * length, and a static_assert checks this at compile time.
 */
#include "core/ProtocolCsv.h"

#include "core/NumberText.h"

#include <cmath>
#include <ctime>
#include <string_view>

namespace core {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kColumns[] = {
    "fraction",     "file",           "path",           "fileName",       "sampleName",
    "acquired",     "ethanolArea",    "standardArea",   "ethanolAmount",  "standardAmount",
    "coefficient",  "deviation",      "sha256",
};

std::string Quoted(std::string_view field) {
    // Only a field holding a comma, a quote, a CR or an LF is quoted; any other text, the empty
    // one included, is returned as it is.
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
    std::string quoted = "\"";
    for (const char c : field) {
        // Doubling each quote inside the quotes keeps a reader from taking it as the end of the
        // field. For example, a"b is written as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string TextField(const std::string& text) { return CsvTextField(text); }
std::string NumberField(double value) { return CsvNumberField(value); }

const char* FileState(LevelFile file) {
    switch (file) {
        case LevelFile::Read: return "read";
        case LevelFile::Unreadable: return "unreadable";
        case LevelFile::None: break;
    }
    return "none";
}

// Local time as ISO 8601 with the offset from UTC written +hh:mm.
std::string IsoLocalTime(std::chrono::sys_seconds moment) {
    const std::time_t t = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    // When the local time cannot be converted, the field is left empty rather than filled with a
    // wrong time.
    if (!localtime_r(&t, &local)) return {};
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    // strftime returns 0 when the text does not fit, and fewer than five characters cannot hold
    // the offset that is split below.
    if (n < 5) return {};
    const std::string_view iso(text, n);
    // %z writes the offset as +hhmm, so a colon goes before its last two digits: +0300 becomes
    // +03:00.
    return std::string(iso.substr(0, n - 2)) + ":" + std::string(iso.substr(n - 2));
}

}  // namespace

std::string CsvTextField(const std::string& text) {
    // The apostrophe is added before quoting, so a field that starts with a tab or a CR is also
    // quoted. For example, -5 becomes '-5 and =A1 becomes '=A1.
    const bool formulaLike = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    return Quoted(formulaLike ? "'" + text : text);
}

// The shortest text that reads back as the same double; "" for a figure that does not exist.
std::string CsvNumberField(double value) { return std::isfinite(value) ? ShortestText(value) : std::string(); }

std::string LevelTableCsv(const Protocol& protocol) {
    std::string csv;
    for (std::string_view column : kColumns) {
        // The check compares by content, and the column names all differ, so a comma goes before
        // every name except the first.
        if (column != kColumns[0]) csv += ',';
        csv += column;
    }
    csv += kLineEnd;
    for (const ProtocolLevel& level : protocol.levels) {
        // The fields follow kColumns in order. The acquisition time is empty when the level has
        // none, and sha256 is written as stored, without going through text quoting.
        const std::string fields[] = {
            NumberField(level.fraction),
            FileState(level.file),
            TextField(level.path),
            TextField(level.fileName),
            TextField(level.sampleName),
            level.acquired ? IsoLocalTime(*level.acquired) : std::string(),
            NumberField(level.ethanolArea),
            NumberField(level.standardArea),
            NumberField(level.ethanolAmount),
            NumberField(level.standardAmount),
            NumberField(level.coefficient),
            NumberField(level.deviation),
            level.sha256,
        };
        // Adding a column in only one of the two lists stops the build here.
        static_assert(std::size(fields) == std::size(kColumns));
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            if (i > 0) csv += ',';
            csv += fields[i];
        }
        csv += kLineEnd;
    }
    return csv;
}

}  // namespace core
