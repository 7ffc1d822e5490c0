/*
 * Gives the tests a throwaway working directory, helpers to copy the game's images and to read or
 * write whole files, a builder for one score record, and ways to start or run a child process.
 * StartChild forks, points the child's standard output and error at pipes, sets the display
 * variables, optionally drops to another user and caps file sizes, then execs the program from a
 * descriptor it opened first. RunProcess builds on StartChild: it drains both pipes until they
 * close or a deadline passes, then reaps the child. ScopedWorkDir changes the process-wide current
 * directory, so its destructor restores the previous one before removing the temporary tree.
 */
#include "TestSupport.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

ScopedWorkDir::ScopedWorkDir() {
    previous_ = fs::current_path().string();
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a mutable string
    // and path_ is read from it afterwards.
    std::string pattern = (fs::temp_directory_path() / "quorvin-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    // Let an unprivileged child work here too.
    chmod(path_.c_str(), 0777);
    fs::current_path(path_);
}

ScopedWorkDir::~ScopedWorkDir() {
    // The error_code overloads keep the destructor from throwing when the old directory is gone or
    // removal fails.
    std::error_code ignored;
    // Restoring the old directory comes before removal, so the process is not left inside a
    // deleted directory.
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
}

void CopyGameImages(const std::string& dir) {
    for (const char* name : {"daFont.tga", "daFontMask.tga", "TheCrate2.tga"})
        fs::copy_file(fs::path(QUORVIN_SOURCE_DIR) / "data" / name, fs::path(dir) / name,
                      fs::copy_options::overwrite_existing);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// For example, ScoreRecord("Ann", 258) gives byte 0 = 3, bytes 1 to 3 "Ann", bytes 4 to 11 zero
// and bytes 12 to 15 as 02 01 00 00.
std::string ScoreRecord(const std::string& name, std::int32_t points) {
    std::string record(16, '\0');
    record[0] = static_cast<char>(name.size());
    record.replace(1, name.size(), name);
    for (int i = 0; i < 4; ++i)
        record[12 + i] = static_cast<char>((static_cast<std::uint32_t>(points) >> (8 * i)) & 0xFF);
    return record;
}

ChildProcess StartChild(const std::vector<std::string>& argv, const std::string& dir,
                        const std::string& asUser, const std::string& display,
                        long long fileSizeLimit) {
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    // The user and group are looked up before the fork, so an unknown name throws in the caller
    // instead of failing silently in the child.
    if (!asUser.empty()) {
        // "user" or "user:group", the second as the user's one supplementary group.
        std::size_t colon = asUser.find(':');
        std::string name = asUser.substr(0, colon);
        passwd* user = getpwnam(name.c_str());
        if (!user) throw std::runtime_error("no user " + name);
        uid = user->pw_uid;
        gid = user->pw_gid;
        // Without a colon, groups stays empty, so setgroups clears every supplementary group.
        if (colon != std::string::npos) {
            group* extra = getgrnam(asUser.c_str() + colon + 1);
            if (!extra) throw std::runtime_error("no group in " + asUser);
            groups.push_back(extra->gr_gid);
        }
    }
    pid_t pid = fork();
    if (pid == 0) {
        // Standard input reads from /dev/null, so a child that reads it sees end of file at once.
        int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        // An X display by its name, a Wayland compositor by its socket's path; the game takes
        // Wayland wherever WAYLAND_DISPLAY is set, so a row on X has it unset.
        if (!display.empty() && display[0] == '/') {
            setenv("WAYLAND_DISPLAY", display.c_str(), 1);
            unsetenv("DISPLAY");
        } else if (!display.empty()) {
            setenv("DISPLAY", display.c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
        }
        // Opened while still ourselves: another user may not be able to reach the build folder
        // (a checkout under a private temporary directory), only to run the file once open.
        // Left open across the exec: a script's interpreter, or qemu for the arm64 program
        // through binfmt_misc, reads the program from /dev/fd.
        int program = open(argv[0].c_str(), O_RDONLY);
        // Each setup step exits with its own code (127, 126, 125, 124), because after the fork the
        // exit status is the only way the child can say which step failed.
        if (program < 0) _exit(127);
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (!asUser.empty() &&
            (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
            _exit(125);
        if (fileSizeLimit >= 0) {
            // The soft and hard limits are both set, so the child cannot raise the cap again.
            rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
        }
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        fexecve(program, args.data(), environ);
        _exit(127);
    }
    // The parent closes its copies of the write ends; otherwise a read would never reach end of
    // file after the child exits.
    close(outPipe[1]);
    close(errPipe[1]);
    return {pid, outPipe[0], errPipe[0]};
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& dir,
                         int timeoutSeconds, const std::string& asUser) {
    ChildProcess child = StartChild(argv, dir, asUser);
    pid_t pid = child.Pid;
    ProcessResult result;
    pollfd fds[2] = {{child.Out, POLLIN, 0}, {child.Err, POLLIN, 0}};
    std::string* sinks[2] = {&result.Out, &result.Err};
    // Counts the pipes not yet at end of file; the loop ends when both have closed.
    int open = 2;
    time_t deadline = time(nullptr) + timeoutSeconds;
    while (open > 0) {
        // The remaining time is recomputed on every pass, so the total wait stays within
        // timeoutSeconds; with 60 seconds and 45 already gone, poll waits at most 15000 ms.
        int left = static_cast<int>(deadline - time(nullptr));
        if (left <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        // A poll that times out or is interrupted goes round again, and the deadline check decides
        // whether to stop.
        if (poll(fds, 2, left * 1000) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts too, so a pipe whose writer has gone is read once more, returns 0 and
            // is retired.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // After a kill on time-out, some pipes may still be open and are closed here.
    for (auto& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by SIGKILL (9), as on time-out, reports 137.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
