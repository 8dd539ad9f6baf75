#include "e2e/E2eDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace cwx::e2e {

std::string binDir() { return CWX_BIN_DIR; }

// A newline ends a line rather than starting another: "a\n\nb\n" gives "a", "" and "b", and an
// empty text gives no lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// Finds the first quoted name directly followed by a colon: for "pid" the line {"pid":42} gives
// 42. A value in quotes gives nullopt, because strtoll then consumes nothing and leaves end at
// start.
std::optional<long long> logNumber(const std::string& line, const std::string& field) {
    std::string key = "\"" + field + "\":";
    auto at = line.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    const char* start = line.c_str() + at + key.size();
    char* end = nullptr;
    long long value = std::strtoll(start, &end, 10);
    if (end == start)
        return std::nullopt;
    return value;
}

namespace {

// A process that has ended but was not reaped yet (a detached one waits for whichever
// process adopted it) counts as ended.
bool running(pid_t pid) {
    // Signal 0 delivers nothing; it only asks whether the pid can be signalled.
    if (::kill(pid, 0) != 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold spaces or ')', so the last ')' is
    // the one to count from. In "42 (a) b) Z 1" the state letter is two characters after it.
    auto close = text.rfind(')');
    // A stat text that is missing or too short counts as running; the next call asks kill again.
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

}  // namespace

bool waitUntilGone(pid_t pid, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The process is looked at before the clock, so a zero limit still gives one look.
    while (running(pid)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        ::usleep(5000);
    }
    return true;
}

E2eDevice::E2eDevice(WatcherPlace watcherPlace) : watcherPlace_(watcherPlace) {
    std::string pattern = (std::filesystem::temp_directory_path() / "cwx-e2e-XXXXXX").string();
    // mkdtemp fills in the X characters inside pattern itself and creates that folder. The
    // "device" folder below it is only named here, not created. When mkdtemp fails the root stays
    // empty, which the destructor checks before it removes anything.
    char* made = ::mkdtemp(pattern.data());
    root_ = made ? std::filesystem::path(made) / "device" : std::filesystem::path();
}

E2eDevice::~E2eDevice() {
    watcherStandIn_.reset();
    watcherPlace_ = WatcherPlace::Free;  // the listing below must not make a new stand-in
    // Programs that went on in the background (a watcher) own windows of this device: end them
    // before the device goes.
    if (!root_.empty() && std::filesystem::exists(root_ / "state")) {
        for (const auto& line : lines(run("cwxdevice", {"windows"}).out)) {
            // The pid is the text after the last tab. A line that holds no number there gives 0,
            // which the next check drops.
            auto pid = static_cast<pid_t>(std::atol(line.substr(line.rfind('\t') + 1).c_str()));
            // kill treats 0 as the caller's own process group and -1 as every process it may
            // signal, so such values must not get through. The test itself is left out too.
            if (pid > 1 && pid != ::getpid()) {
                ::kill(pid, SIGKILL);
                // A process still ending could write into the folder while it is being removed.
                waitUntilGone(pid, std::chrono::seconds(5));
            }
        }
    }
    // With an error_code remove_all reports a failure instead of throwing, which would end the
    // test program from inside a destructor.
    std::error_code ignored;
    if (!root_.empty())
        std::filesystem::remove_all(root_.parent_path(), ignored);
}

RunResult E2eDevice::run(const std::string& program, const std::vector<std::string>& args, int timeoutSeconds) const {
    return runWithInput(program, args, "", timeoutSeconds);
}

void E2eDevice::holdWatcherPlace(const std::string& program, const std::vector<std::string>& args) const {
    if (watcherPlace_ != WatcherPlace::HeldByStandIn)
        return;
    if (program == "cwxdevice" && !args.empty() && args[0] == "init") {
        // Setting the device up afresh clears the window station: the stand-in is made again.
        if (std::find(args.begin(), args.end(), "--force") != args.end())
            watcherStandIn_.reset();
        return;
    }
    // A cwxdevice command may start programs too (run-at-time, time advance); one on a device
    // not set up yet sets it up with the default profile, which is left to the command itself.
    if (watcherStandIn_ || (program == "cwxdevice" && !std::filesystem::exists(root_ / "state")))
        return;
    // Uses spawn and not start: start calls this method again, and with watcherStandIn_ still null
    // that would never end.
    watcherStandIn_ = spawn("cwxdevice", {"window", "CWXWnd"});
    // The stand-in prints its window's handle once the window exists.
    if (watcherStandIn_ && watcherStandIn_->firstLine().empty())
        ADD_FAILURE() << "the watcher's stand-in window did not come";
}

namespace {

// Runs build/bin/<program> with the arguments and the text on standard input; `inChild` prepares
// the child before it starts the program (its environment, its working folder). Waits at most
// timeoutSeconds, then kills it and reports exit code -1.
RunResult runBinary(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                    int timeoutSeconds, const std::function<void()>& inChild) {
    // The exit code starts at -1, so a run whose pipes could not be made looks like one that timed
    // out, with both outputs empty.
    RunResult result;
    int outPipe[2];
    int errPipe[2];
    int inPipe[2];
    // Close-on-exec keeps these ends out of the started programs; the copies dup2 makes on 0, 1
    // and 2 lose the flag and stay. Otherwise the child would hold the writing end of its own
    // input and never see it end.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 || ::pipe2(inPipe, O_CLOEXEC) != 0)
        return result;
    std::string path = binDir() + "/" + program;
    std::vector<char*> argv;
    argv.push_back(path.data());
    // execv wants writable char pointers, and args is const. The pointers in argv refer into path
    // and copies, so neither may change from here until the fork.
    std::vector<std::string> copies(args);
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(inPipe[0], 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        // Runs after the fork, so changes to the environment or folder touch the child alone.
        // execv returns only on failure; _exit then skips the exit handlers and buffers inherited
        // from the test.
        inChild();
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // Small enough for the pipe's buffer: written at once, then end of input. A program that
    // ends without reading must not take the test down with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    if (!input.empty() && ::write(inPipe[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        ADD_FAILURE() << "standard input of " << program << " not written whole";
    ::close(inPipe[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    // Counts the outputs that have not ended. An output ends when its last writing end is closed,
    // which is why the parent closed its own above; a process the program leaves behind with the
    // same output keeps the loop going until the deadline.
    int open = 2;
    bool timedOut = false;
    while (open > 0) {
        // Worked out anew on each pass, so a program that keeps printing cannot stretch its time.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // Nothing is ready or a signal interrupted the wait: the check above decides whether time
        // is left.
        if (::poll(fds, 2, static_cast<int>(left.count())) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // A closed pipe with no data left may report only POLLHUP; it must still be read to
            // get the 0 that ends it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so the slots keep their places: 0 for standard
                // output, 1 for standard error.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0)
            ::close(f.fd);
    // The kill must come before waitpid, which would otherwise wait for a program that is still
    // running.
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Exit 3 gives 3 and death by signal 11 gives 139. A timeout gives -1, not the 137 that its
    // own SIGKILL would yield.
    result.exitCode = timedOut ? -1 : (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return result;
}

}  // namespace

RunResult E2eDevice::runWithInput(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& input, int timeoutSeconds) const {
    holdWatcherPlace(program, args);
    // putenv keeps the pointer and does not copy the text, so the string is built here and
    // outlives the lambda that uses it.
    std::string deviceEnv = "CWX_DEVICE=" + root_.string();
    return runBinary(program, args, input, timeoutSeconds, [&] { ::putenv(deviceEnv.data()); });
}

RunResult runInFolder(const std::filesystem::path& folder, const std::vector<std::string>& environment,
                      const std::string& program, const std::vector<std::string>& args, int timeoutSeconds) {
    return runBinary(program, args, "", timeoutSeconds, [&] {
        for (const auto& variable : environment) {
            // Split at the first '=': "A=b=c" sets A to "b=c", and "A=" sets A to an empty text
            // rather than removing it.
            auto equals = variable.find('=');
            if (equals == std::string::npos)
                ::unsetenv(variable.c_str());
            else
                ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
        }
        // execv follows this, so a relative program path would be looked up from the new folder.
        // Exit code 126 tells a folder that could not be entered from a program that could not be
        // started, 127.
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
    });
}

BackgroundProcess::~BackgroundProcess() { kill(); }

void BackgroundProcess::killGroup() {
    // A negative pid addresses the group whose id is that number, which exists because
    // startInGroup made the program its leader. kill() then reaps the leader; once waitExit has
    // reaped it, pid_ is -1 and no group is signalled.
    if (pid_ > 0)
        ::kill(-pid_, SIGKILL);
    kill();
}

void BackgroundProcess::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Marks the process as reaped, so a second call, such as the destructor's, cannot signal a
        // stranger that was given the same pid.
        pid_ = -1;
    }
    if (outFd_ >= 0) {
        ::close(outFd_);
        outFd_ = -1;
    }
}

std::optional<int> BackgroundProcess::waitExit(std::chrono::milliseconds limit) {
    if (pid_ <= 0)
        return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the program runs. Looking before checking the deadline is what
        // makes a zero limit work.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The code is handed out once: later calls return nullopt, and waitForExit reads the
            // -1 as already ended.
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        ::usleep(2000);
    }
}

bool BackgroundProcess::waitForExit(int timeoutSeconds) {
    return pid_ <= 0 || waitExit(std::chrono::seconds(timeoutSeconds)).has_value();
}

std::string BackgroundProcess::firstLine(int timeoutSeconds) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (outFd_ >= 0 && line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return "";
        pollfd fd{outFd_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char c;
        // Read byte by byte so that whatever follows the newline stays in the pipe for the next
        // call. When the output ends before a newline, the part already read is dropped and ""
        // returned.
        if (::read(outFd_, &c, 1) != 1)
            return "";
        line += c;
    }
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

std::unique_ptr<BackgroundProcess> E2eDevice::start(const std::string& program, const std::vector<std::string>& args) const {
    holdWatcherPlace(program, args);
    return spawn(program, args);
}

std::unique_ptr<BackgroundProcess> E2eDevice::startInGroup(const std::string& program,
                                                           const std::vector<std::string>& args) const {
    holdWatcherPlace(program, args);
    return spawn(program, args, true);
}

// Standard output goes to a pipe that firstLine reads, standard error is dropped, and standard
// input stays the test's own. A program that cannot be started shows up later as exit code 127;
// nullptr means only that the pipe could not be made.
std::unique_ptr<BackgroundProcess> E2eDevice::spawn(const std::string& program, const std::vector<std::string>& args,
                                                    bool ownGroup) const {
    int outPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return nullptr;
    std::string path = binDir() + "/" + program;
    std::vector<std::string> copies(args);
    std::vector<char*> argv{path.data()};
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string deviceEnv = "CWX_DEVICE=" + root_.string();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (ownGroup)
            ::setpgid(0, 0);
        ::dup2(outPipe[1], 1);
        int devNull = ::open("/dev/null", O_WRONLY);
        if (devNull >= 0)
            ::dup2(devNull, 2);
        ::putenv(deviceEnv.data());
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    if (ownGroup && pid > 0)
        ::setpgid(pid, pid);  // also here, so that the group exists before the child runs
    ::close(outPipe[1]);
    // The reading end now belongs to the BackgroundProcess, which closes it in kill().
    return std::make_unique<BackgroundProcess>(pid, outPipe[0]);
}

std::vector<std::string> E2eDevice::logLines() const {
    // Reads the file directly, without starting a process; a log not yet written gives no lines.
    std::ifstream in(root_ / "state" / "log.jsonl");
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

std::vector<std::string> E2eDevice::logLinesWith(const std::vector<std::string>& texts) const {
    std::vector<std::string> out;
    for (auto& line : logLines()) {
        // Starts true, so an empty list of texts matches every line.
        bool all = true;
        for (const auto& t : texts)
            all = all && line.find(t) != std::string::npos;
        if (all)
            out.push_back(std::move(line));
    }
    return out;
}

// Rereads the whole log each time, so a matching line written before the call satisfies it at
// once. It looks at least once, even with a zero timeout.
bool E2eDevice::waitForLog(const std::vector<std::string>& texts, int timeoutSeconds) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    do {
        if (!logLinesWith(texts).empty())
            return true;
        ::usleep(20000);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

bool E2eDevice::waitForWindow(const std::string& title, int timeoutSeconds) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    do {
        // HANDLE<TAB>TITLE<TAB>CLASS<TAB>PID
        for (const auto& line : lines(run("cwxdevice", {"windows"}).out)) {
            auto tab = line.find('\t');
            // Comparing the tab along with the title makes the match exact: "CWXMenu" does not
            // match a window titled "CWXMenu2".
            if (tab != std::string::npos && line.compare(tab + 1, title.size() + 1, title + "\t") == 0)
                return true;
        }
        ::usleep(20000);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

std::string E2eDevice::tool(const std::vector<std::string>& args) const {
    RunResult r = run("cwxdevice", args);
    std::string shown;
    for (const auto& a : args)
        shown += a + " ";
    // EXPECT and not ASSERT, since ASSERT needs a function returning void; the output is handed
    // back even after a failure.
    EXPECT_EQ(r.exitCode, 0) << "cwxdevice " << shown << "\n" << r.err;
    return r.out;
}

std::filesystem::path E2eDevice::hostPath(const std::string& devicePath) const {
    std::string out = tool({"path", devicePath});
    // The printed line end must go, or it would become part of the file name.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::string E2eDevice::readDeviceFile(const std::string& devicePath) const {
    std::ifstream in(hostPath(devicePath), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void E2eDevice::setFileKeys(const std::string& devicePath,
                            const std::vector<std::pair<std::string, std::string>>& keys) const {
    std::string text = readDeviceFile(devicePath);
    // ASSERT returns from this method only, and the file is written after the loop, so a missing
    // key leaves it as it was with none of the changes made.
    ASSERT_FALSE(text.empty()) << devicePath;
    for (const auto& [key, value] : keys) {
        std::string opening = "\t<" + key + " : ";
        auto at = text.find(opening);
        ASSERT_NE(at, std::string::npos) << key;
        at += opening.size();
        // Replaces just the text between the separator and the next '>': setting Brightness to 9
        // turns "<Brightness : 10>" into "<Brightness : 9>".
        text.replace(at, text.find('>', at) - at, value);
    }
    // Binary mode here and in readDeviceFile carries the CR LF line ends through unchanged. The
    // unnamed stream closes at the end of the statement, so the text is in place before the next
    // program starts.
    std::ofstream(hostPath(devicePath), std::ios::binary) << text;
}

}  // namespace cwx::e2e
