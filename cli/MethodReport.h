#pragma once

#include "core/MethodWrite.h"

#include <string>

// What save-method and restore-method print about a method change: a JSON object on standard
// output (with "record", the register's record of the change, null when none was made) and the
// audit trail's notices on standard error. Returns the exit status: 0 when the method was
// changed, 1 when nothing was.
namespace cli {

class JsonWriter;

int PrintMethodReport(const core::MethodWriteReport& report, bool restore);

// Why nothing was written, with the register's own reason where it could not be reached.
std::string FaultText(const core::MethodWriteReport& report);

// "record": the register's record id, or null.
void WriteRegisterId(JsonWriter& json, const core::MethodWriteReport& report);

}  // namespace cli
