/*
 * Tests the hidden-line reader on a pseudo-terminal and the plain descriptor reader on pipes. In
 * the terminal test a thread reads the slave side while the main thread waits for echo to go off,
 * then types on the master. The test then checks that the prompt was shown, the typed text was
 * not, and echo is back on afterwards. Pipes stand in for a descriptor that is no terminal, which
 * must fail with a message, and for descriptors whose first line is taken without consuming
 * anything past it.
 */
#include "platform/TerminalPassword.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using platform::ReadHiddenLine;
using platform::ReadPasswordFromDescriptor;

// A pseudo-terminal: the test types on the master side, the reader reads the slave.
struct Pty {
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        // grantpt and unlockpt must both succeed before the slave named by ptsname can be opened;
        // if any step fails, slave stays -1 and the test's ASSERT_GE stops it.
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~Pty() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    // What the terminal showed so far (the reader's prompt and echo).
    std::string Shown() const {
        std::string shown;
        // Non-blocking mode lets the loop end once the master is drained instead of waiting for
        // more output; the original flags are put back before returning.
        const int flags = ::fcntl(master, F_GETFL);
        ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
        char buffer[256];
        // read returns -1 (EAGAIN) or 0 once nothing is buffered, which ends the loop.
        for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(got));
        ::fcntl(master, F_SETFL, flags);
        return shown;
    }
    int master = -1;
    int slave = -1;
};

TEST(TerminalPassword, ReadsWithoutEchoAndRestoresTheTerminal) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    // The terminal echoes what arrives with the settings in force when it arrives: the line is
    // typed only once the reader has turned echo off, as a person types after the prompt.
    std::string error;
    std::optional<std::string> line;
    std::thread reader([&] { line = ReadHiddenLine(pty.slave, "Пароль: ", &error); });
    const auto echoing = [&] {
        termios now{};
        // A failed tcgetattr counts as still echoing, so the wait continues rather than typing too
        // early.
        return ::tcgetattr(pty.slave, &now) != 0 || (now.c_lflag & ECHO) != 0;
    };
    // The deadline bounds the wait if echo never goes off; the test then types anyway, and the
    // echo check on the shown output fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (echoing() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string typed = "pa ss\n";
    const bool written = ::write(pty.master, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
    // Joined before any ASSERT can return, so the thread never outlives the line and error it
    // writes through its references.
    reader.join();
    ASSERT_TRUE(written);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(*line, "pa ss");
    const std::string shown = pty.Shown();
    EXPECT_NE(shown.find("Пароль: "), std::string::npos);
    // The typed password must not appear in what the terminal displayed.
    EXPECT_EQ(shown.find("pa ss"), std::string::npos) << shown;
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
    // Echo must be on again after the read.
    EXPECT_TRUE(after.c_lflag & ECHO);
}

TEST(TerminalPassword, NotATerminalIsAnError) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string error;
    // A pipe end is no terminal, so the read must fail and leave a message in error.
    EXPECT_FALSE(ReadHiddenLine(fds[0], "Пароль: ", &error));
    EXPECT_FALSE(error.empty());
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(TerminalPassword, DescriptorGivesItsFirstLine) {
    // Cases: the text up to the first newline, a trailing carriage return dropped, input without a
    // line end returned whole, empty input giving an empty string rather than nullopt, and input
    // one byte over kMaxPasswordLength giving nullopt.
    const struct {
        std::string input;
        std::optional<std::string> line;
    } cases[] = {
        {"secret\nrest", "secret"},
        {"secret\r\n", "secret"},
        {"no line end", "no line end"},
        {"", ""},
        {std::string(platform::kMaxPasswordLength + 1, 'x'), std::nullopt},
    };
    for (const auto& c : cases) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // Closing the write end gives the reader end-of-file, which is how the unterminated and
        // empty inputs end.
        ASSERT_EQ(::write(fds[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
        ::close(fds[1]);
        std::string error;
        EXPECT_EQ(ReadPasswordFromDescriptor(fds[0], &error), c.line) << c.input.substr(0, 20);
        // Only the first case has text after its line: the four bytes of "rest" must still be in
        // the pipe.
        if (c.input.starts_with("secret\nrest")) {
            char rest[8] = {};
            EXPECT_EQ(::read(fds[0], rest, sizeof rest), 4);  // nothing past the line was taken
        }
        ::close(fds[0]);
    }
}

}  // namespace
