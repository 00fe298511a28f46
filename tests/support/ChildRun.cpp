/*
 * Runs the test program again as a child with a chosen filter and environment, then turns the way
 * that child ended into one number. The pid from the first function goes to the second, which
 * passes a failed start on as -1.
 */
#include "tests/support/ChildRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zvtest {

pid_t SpawnSelfTest(const std::string& filter, const std::string& runDir,
                    const std::vector<std::pair<std::string, std::string>>& variables) {
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + filter, "--gtest_brief=1"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v(*e);
        bool replaced = false;
        // The "=" is part of the match, so setting FOO drops "FOO=1" but keeps "FOOBAR=1".
        for (const auto& [name, value] : variables) replaced = replaced || v.rfind(name + "=", 0) == 0;
        if (!replaced) env.push_back(v);
    }
    for (const auto& [name, value] : variables) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    // Pointers are taken only once env has stopped growing, since a reallocation could leave them
    // dangling.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const std::string out = runDir + "/stdout.txt", err = runDir + "/stderr.txt";
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, "/proc/self/exe", &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

int WaitChild(pid_t pid) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by signal 9 gives 137; an exit status of 3 stays 3.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

} // namespace zvtest
