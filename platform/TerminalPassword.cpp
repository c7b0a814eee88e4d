/*
 * Reads one password line, either from the controlling terminal with echo switched off or from a
 * descriptor a script hands over. ReadPasswordFromTerminal opens /dev/tty and passes it to
 * ReadHiddenLine. ReadHiddenLine saves the terminal's settings, turns echo off, writes the prompt,
 * reads through ReadLine and then puts the saved settings back. ReadPasswordFromDescriptor calls
 * ReadLine directly. When a read fails, or a line runs too long or is left unfinished, the text
 * gathered so far is wiped with explicit_bzero before nullopt is returned.
 */
#include "platform/TerminalPassword.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

void SetError(std::string* error, const std::string& text) {
    // `error` may be null; the message is then dropped and only the nullopt tells of the failure.
    if (error) *error = text;
}

// Takes the code as an argument so a caller can copy errno before other calls overwrite it.
std::string ErrnoText(const char* what, int code) { return std::string(what) + ": " + std::strerror(code); }

// Reads up to "\n" or the end, one byte at a time so that nothing past the line is taken from a
// pipe the caller may read on. `sawEnd` tells whether the line ended with "\n".
std::optional<std::string> ReadLine(int fd, bool& sawEnd, std::string* error) {
    std::string line;
    sawEnd = false;
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0) {
            // A signal came before any byte did; reading again loses nothing of the line.
            if (errno == EINTR) continue;
            const int code = errno;
            ::explicit_bzero(line.data(), line.size());
            SetError(error, ErrnoText("cannot read the password", code));
            return std::nullopt;
        }
        // End of input: the bytes so far are returned with `sawEnd` false, possibly as an empty
        // string.
        if (got == 0) break;
        if (c == '\n') {
            sawEnd = true;
            break;
        }
        // Checked before the byte is added, so a line of exactly kMaxPasswordLength bytes followed
        // by "\n" is accepted and the byte after the limit fails.
        if (line.size() == kMaxPasswordLength) {
            ::explicit_bzero(line.data(), line.size());
            SetError(error, "the password is longer than " + std::to_string(kMaxPasswordLength) + " bytes");
            return std::nullopt;
        }
        line.push_back(c);
    }
    // Drops one trailing "\r", so a CRLF line end leaves no carriage return in the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        // Retries after a signal; a write of zero bytes counts as failure, so the loop cannot spin
        // forever.
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

std::optional<std::string> ReadHiddenLine(int terminal, const std::string& prompt, std::string* error) {
    termios saved{};
    if (::tcgetattr(terminal, &saved) != 0) {
        SetError(error, ErrnoText("no terminal to ask for the password", errno));
        return std::nullopt;
    }
    termios hidden = saved;
    // ECHO off hides what is typed, while ECHONL still echoes the final newline.
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    hidden.c_lflag |= ECHONL;
    if (::tcsetattr(terminal, TCSANOW, &hidden) != 0) {
        SetError(error, ErrnoText("cannot turn the terminal's echo off", errno));
        return std::nullopt;
    }
    // Every path from here falls through to restoring `saved`, so an early return added below
    // would leave echo off.
    std::optional<std::string> line;
    if (WriteAll(terminal, prompt)) {
        bool sawEnd = false;
        line = ReadLine(terminal, sawEnd, error);
        // On the terminal, a line ended by end of input rather than "\n" is refused and wiped.
        if (line && !sawEnd) {
            ::explicit_bzero(line->data(), line->size());
            line.reset();
            SetError(error, "the input ended before the password did");
        }
    } else {
        SetError(error, ErrnoText("cannot write to the terminal", errno));
    }
    ::tcsetattr(terminal, TCSANOW, &saved);
    return line;
}

std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt, std::string* error) {
    // O_CLOEXEC keeps this descriptor out of programs the process starts later.
    const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        SetError(error, ErrnoText("no terminal to ask for the password (/dev/tty)", errno));
        return std::nullopt;
    }
    std::optional<std::string> line = ReadHiddenLine(terminal, prompt, error);
    ::close(terminal);
    // The descriptor was closed whether or not the read succeeded.
    return line;
}

std::optional<std::string> ReadPasswordFromDescriptor(int fd, std::string* error) {
    bool sawEnd = false;
    // `sawEnd` is ignored here, so unlike the terminal path a last line without "\n" is accepted.
    return ReadLine(fd, sawEnd, error);
}

}  // namespace platform
