#pragma once

#include <optional>
#include <string>

// Reading a password for a command-line program: from the terminal with echo off, or from a file
// descriptor a script hands over (a pipe; never an argument, which other users can see in the
// process list). One line, without its line end. Blocks until the line or its end comes.
// Nothing read is logged; the caller wipes the text when done with it.
namespace platform {

// At most this many bytes are read: a password is a line, not a file.
inline constexpr std::size_t kMaxPasswordLength = 4096;

// Writes `prompt` to the terminal `terminal` (a descriptor open for reading and writing, such as
// /dev/tty), reads a line with echo off and gives the terminal its settings back, also when the
// read fails; the line end the operator types is echoed so that the next output starts a line.
// nullopt with `*error` when `terminal` is not a terminal, the read fails or the input ends before
// a line does.
std::optional<std::string> ReadHiddenLine(int terminal, const std::string& prompt, std::string* error);

// The same from the process's controlling terminal (/dev/tty, opened and closed here).
std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt, std::string* error);

// The first line of descriptor `fd` (up to "\n" or its end; a "\r" before "\n" goes too). The
// descriptor stays open. nullopt with `*error` when it cannot be read, or the line is longer than
// kMaxPasswordLength.
std::optional<std::string> ReadPasswordFromDescriptor(int fd, std::string* error);

}  // namespace platform
