#pragma once

// Runs a program the way a user would from a shell, for tests that check tools from the outside.

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

struct ProcessResult
{
    int exitCode = -1; // -1 when the program did not exit normally
    std::string out, err;
};

// Runs argv[0] with the given arguments in the given folder (the current one if empty), with the
// extra environment variables set, and collects what it prints.
inline ProcessResult runProcess (const std::vector<std::string>& argv, const std::string& folder = {},
                                 const std::vector<std::pair<std::string, std::string>>& environment = {})
{
    int outPipe[2], errPipe[2];
    if (pipe (outPipe) != 0 || pipe (errPipe) != 0)
        return {};

    const pid_t child = fork();
    if (child == 0)
    {
        dup2 (outPipe[1], STDOUT_FILENO);
        dup2 (errPipe[1], STDERR_FILENO);
        for (const int fd : { outPipe[0], outPipe[1], errPipe[0], errPipe[1] })
            close (fd);
        for (const auto& [name, value] : environment)
            setenv (name.c_str(), value.c_str(), 1);
        if (! folder.empty() && chdir (folder.c_str()) != 0)
            _exit (127);

        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back (const_cast<char*> (arg.c_str()));
        args.push_back (nullptr);
        execv (args[0], args.data());
        _exit (127);
    }

    close (outPipe[1]);
    close (errPipe[1]);

    ProcessResult result;
    pollfd fds[] = { { outPipe[0], POLLIN, 0 }, { errPipe[0], POLLIN, 0 } };
    std::string* sinks[] = { &result.out, &result.err };
    for (int open = 2; open > 0;)
    {
        if (poll (fds, 2, -1) < 0 && errno != EINTR)
            break;

        for (int i = 0; i < 2; ++i)
        {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;

            char chunk[4096];
            const auto n = read (fds[i].fd, chunk, sizeof (chunk));
            if (n > 0)
            {
                sinks[i]->append (chunk, (size_t) n);
            }
            else
            {
                close (fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }

    int status = 0;
    if (child > 0 && waitpid (child, &status, 0) == child && WIFEXITED (status))
        result.exitCode = WEXITSTATUS (status);
    return result;
}
