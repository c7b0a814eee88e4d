/*
 * Makes and removes a throwaway system account by running the account tools as child processes
 * through one fork-and-exec helper. The constructor runs useradd, then chpasswd, and undoes
 * useradd if chpasswd fails; the destructor runs userdel only when both succeeded, since error_
 * stays empty only then.
 */
#include "support/TemporaryAccount.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace fixtures {

namespace {

// Runs `argv` with `input` on its standard input; "" when it exited with 0, else what went wrong.
std::string Run(const std::vector<std::string>& argv, const std::string& input = {}) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child < 0) return "fork failed";
    // The child reads the pipe as standard input and closes both ends, so it sees end of input
    // once the parent closes its write end; a failed exec exits 127.
    if (child == 0) {
        ::dup2(pipeFds[0], STDIN_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[0]);
    if (!input.empty() && ::write(pipeFds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        std::perror("TemporaryAccount: write");
    ::close(pipeFds[1]);
    int status = 0;
    if (::waitpid(child, &status, 0) < 0) return "waitpid failed";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    // A child killed by a signal reports status -1.
    return argv[0] + " failed with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace

// The login comes from the process id, e.g. pid 4242 gives ostrel-t4242.
TemporaryAccount::TemporaryAccount(const std::string& fullName, const std::string& password)
    : login_("ostrel-t" + std::to_string(::getpid())) {
    if (::geteuid() != 0) {
        error_ = "making an account needs root";
        return;
    }
    error_ = Run({"useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", "--comment", fullName, login_});
    if (!error_.empty()) return;
    error_ = Run({"chpasswd"}, login_ + ":" + password + "\n");
    if (!error_.empty()) Run({"userdel", login_});
}

TemporaryAccount::~TemporaryAccount() {
    if (Made()) Run({"userdel", login_});
}

}  // namespace fixtures
