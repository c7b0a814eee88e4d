#pragma once

#include "core/AuditLog.h"
#include "core/Register.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What the register holds of one calibration the program acted on: the outcome line of the audit
// trail (core/AuditLog.h, core/MethodWrite.h) that tells it, without its chain link. That line
// carries everything: who, where, which program, the action, the method, the outcome, the old and
// new coefficients, the copy kept, the method's hashes, the line's id, and, for a calibration made
// in the dialog or by `calibrate`, its inputs, the five levels (path, SHA-256, passport date and
// sample name, areas, amounts, coefficient), the average, the quality block, the trend's verdict
// and the operator's reason. So a record missed while the register could not be reached is made
// again from the trail, the same to the byte.
//
// The body is the line's canonical JSON: keys sorted, no spaces, UTF-8 (bytes that are not become
// U+FFFD). Its SHA-256 is kept beside it; the columns are copies of body fields for queries.
namespace core {

// The canonical JSON text of `value`.
std::string CanonicalJson(const nlohmann::json& value);

// The record of an audit trail line, or nothing for a line that tells no outcome (an attempt, an
// "audit-check", a torn line, a line without an id).
std::optional<RegisterRecord> RecordOfAuditLine(std::string_view line);

// What is wrong with a stored record: its body's hash is not the one stored, or a column does not
// say what the body says ("" when all agree).
std::string RecordDefect(const RegisterRecord& record);

// Adds every outcome line of `trail` that the register does not have yet (by its id), oldest
// first. The number added, or the database's reason for stopping.
RegisterResult<std::size_t> ImportAuditTrail(Register& register_, const AuditLines& trail);

// The lab's register (ConfiguredRegisterLocation()), opened, with this user's audit trail imported
// into it, as every front end opens it.
RegisterResult<std::unique_ptr<Register>> OpenLabRegister();

}  // namespace core
