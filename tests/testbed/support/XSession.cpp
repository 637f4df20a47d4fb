/*
 * Runs a private Xvfb and child programs for tests, and captures windows as pixels. Start puts the
 * server's display into DISPLAY, which later children and shell commands inherit, so it must
 * succeed before windows on that server are sought or captured. Spawn sends a child's output to a
 * scratch file that Output reads back, while Running, WaitExit and Kill collect its end through
 * Reap. FindWindow gives the id that CaptureWindow passes to import, whose PPM output goes through
 * RunCommand to ParsePpm.
 */
#include "XSession.h"
#include "TempPath.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Makes the calling (child) process receive sig when its parent ends.
void DieWithParent(int sig) { prctl(PR_SET_PDEATHSIG, sig); }

void RedirectToNull() {
    int fd = open("/dev/null", O_RDWR);
    if (fd >= 0) {
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        // If 0, 1 or 2 was closed beforehand, open may return that number, and closing it would
        // undo the redirection.
        if (fd > 2) {
            close(fd);
        }
    }
}

}  // namespace

// [SECTION] Private X server

PrivateXServer::~PrivateXServer() { Stop(); }

bool PrivateXServer::Start(double timeoutSeconds) {
    int fds[2];
    if (pipe(fds) != 0) {
        m_error = "pipe failed";
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        m_error = "fork failed";
        return false;
    }
    if (pid == 0) {
        // The death signal setting survives exec, so it still applies once Xvfb has replaced this
        // process.
        DieWithParent(SIGTERM);
        close(fds[0]);
        // Keep the number-reporting pipe away from the descriptors redirected below.
        int reportFd = fds[1] > 2 ? fds[1] : dup(fds[1]);
        RedirectToNull();
        std::string fdText = std::to_string(reportFd);
        execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // With the parent's write end closed, read reports end of file once the child is gone, so a
    // missing Xvfb fails at once instead of using up the timeout.
    close(fds[1]);
    m_pid = pid;

    // Xvfb writes the display number once it accepts connections.
    std::string number;
    double end = MonotonicSeconds() + timeoutSeconds;
    bool done = false;
    while (!done) {
        double left = end - MonotonicSeconds();
        if (left <= 0.0) {
            break;
        }
        pollfd pfd = {fds[0], POLLIN, 0};
        // The added millisecond keeps a short remainder from becoming a zero wait: 0.0004 s left
        // gives 0 + 1 = 1 ms. Timeouts and interrupted polls return to the deadline check above.
        int ready = poll(&pfd, 1, int(left * 1000.0) + 1);
        if (ready <= 0) {
            continue;
        }
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0) {
            break;
        }
        if (c == '\n') {
            done = true;
        } else {
            number += c;
        }
    }
    close(fds[0]);
    if (!done || number.empty()) {
        m_error = "Xvfb did not report a display (is it installed?)";
        Stop();
        return false;
    }
    // A report of "99" and a newline gives ":99".
    m_display = ":" + number;
    setenv("DISPLAY", m_display.c_str(), 1);
    return true;
}

void PrivateXServer::Stop() {
    // The guard makes repeated calls harmless, as when the destructor follows an explicit Stop,
    // and keeps -1 from kill, where it would address every process we may signal.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
}

// [SECTION] Time and commands

double MonotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

void PollPause() {
    timespec ts = {0, 20 * 1000 * 1000};
    nanosleep(&ts, nullptr);
}

std::string RunCommand(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr) {
            *status = -1;
        }
        return output;
    }
    char buffer[65536];
    size_t n;
    // Appending by count keeps zero bytes, which binary PPM data can contain. Reading to the end
    // before pclose lets the command finish writing.
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        output.append(buffer, n);
    }
    int result = pclose(pipe);
    if (status != nullptr) {
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    }
    return output;
}

// [SECTION] Child processes

ChildProcess::~ChildProcess() {
    Kill();
    if (!m_outputPath.empty()) {
        unlink(m_outputPath.c_str());
    }
}

bool ChildProcess::Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
                         const std::string& workingDirectory) {
    if (argv.empty()) {
        return false;
    }
    std::string path = TempPathTemplate("pivex-child");
    // mkstemp replaces the X characters in place, so path holds the real file name afterwards.
    int outFd = mkstemp(&path[0]);
    if (outFd < 0) {
        return false;
    }
    // Stored before fork so that the destructor removes the file even if fork fails.
    m_outputPath = path;

    pid_t pid = fork();
    if (pid < 0) {
        close(outFd);
        return false;
    }
    if (pid == 0) {
        DieWithParent(SIGKILL);
        int nullFd = open("/dev/null", O_RDONLY);
        if (nullFd >= 0) {
            dup2(nullFd, 0);
        }
        // Both descriptors share one file offset, so output and error text follow each other
        // instead of overwriting.
        dup2(outFd, 1);
        dup2(outFd, 2);
        for (const std::string& assignment : extraEnvironment) {
            // Only the first '=' separates, so "A=b=c" sets A to "b=c". Entries without one are
            // skipped.
            size_t eq = assignment.find('=');
            if (eq != std::string::npos) {
                setenv(assignment.substr(0, eq).c_str(), assignment.substr(eq + 1).c_str(), 1);
            }
        }
        // Spawn has already returned true in the parent by now, so failures here show up only as
        // exit status: 126 for the directory, 127 for exec.
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) {
            _exit(126);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(outFd);
    m_pid = pid;
    m_exited = false;
    m_exitStatus = -1;
    m_termSignal = 0;
    return true;
}

// Clears m_pid because the system may reuse a collected id. An exit with 3 leaves status 3 and
// signal 0; death by SIGKILL leaves -1 and 9.
void ChildProcess::Reap(int status) {
    m_pid = -1;
    m_exited = true;
    if (WIFEXITED(status)) {
        m_exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        m_termSignal = WTERMSIG(status);
    }
}

// Also collects the child when it has ended, so Exited and the exit data change only through this,
// WaitExit or Kill.
bool ChildProcess::Running() {
    if (m_pid <= 0) {
        return false;
    }
    int status = 0;
    pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
        Reap(status);
        return false;
    }
    return true;
}

bool ChildProcess::WaitExit(double timeoutSeconds) {
    return PollUntil([this] { return !Running(); }, timeoutSeconds);
}

void ChildProcess::Kill() {
    // Running first collects a child that ended by itself, which keeps its own exit status.
    if (m_pid > 0 && Running()) {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        Reap(status);
    }
}

std::string ChildProcess::Output() const {
    std::ifstream in(m_outputPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// [SECTION] Windows and screenshots

Image ParsePpm(const std::string& data) {
    Image image;
    size_t pos = 0;
    auto skipSpace = [&] {
        while (pos < data.size()) {
            if (data[pos] == '#') {
                while (pos < data.size() && data[pos] != '\n') {
                    ++pos;
                }
            } else if (std::isspace(static_cast<unsigned char>(data[pos]))) {
                ++pos;
            } else {
                break;
            }
        }
    };
    auto number = [&](int* value) {
        skipSpace();
        size_t start = pos;
        long v = 0;
        // The bound stops before v can pass 9999999, so the result fits an int however many digits
        // follow.
        while (pos < data.size() && data[pos] >= '0' && data[pos] <= '9' && v < 1000000) {
            v = v * 10 + (data[pos] - '0');
            ++pos;
        }
        *value = int(v);
        return pos > start;
    };
    if (data.size() < 2 || data[0] != 'P' || data[1] != '6') {
        return image;
    }
    pos = 2;
    int w = 0, h = 0, maxval = 0;
    if (!number(&w) || !number(&h) || !number(&maxval) || (maxval != 255 && maxval != 65535) || w <= 0 ||
        h <= 0) {
        return image;
    }
    ++pos;  // the single whitespace byte before the raster
    size_t samples = size_t(w) * size_t(h) * 3;
    size_t sampleBytes = maxval == 255 ? 1 : 2;
    // Checked before any pixel is read: a 2x1 image has 6 samples, needing 6 bytes at maxval 255
    // and 12 at 65535. Extra bytes are ignored.
    if (data.size() < pos + samples * sampleBytes) {
        return image;
    }
    image.width = w;
    image.height = h;
    image.rgb.resize(samples);
    for (size_t i = 0; i < samples; ++i) {
        // 16-bit samples are big-endian; their high byte is the 8-bit value.
        image.rgb[i] = uint8_t(data[pos + i * sampleBytes]);
    }
    return image;
}

Image CaptureWindow(const std::string& windowId) {
    int status = 0;
    std::string data =
        RunCommand("import -silent -window " + windowId + " -depth 8 ppm:- 2>/dev/null", &status);
    if (status != 0) {
        return Image();
    }
    return ParsePpm(data);
}

bool SaveWindowPng(const std::string& windowId, const std::string& path) {
    int status = 0;
    RunCommand("import -silent -window " + windowId + " 'png:" + path + "' 2>/dev/null", &status);
    return status == 0;
}

std::string FindWindow(const std::string& nameFragment) {
    std::string out = RunCommand("xdotool search --onlyvisible --name '" + nameFragment + "' 2>/dev/null");
    // xdotool prints one id per line, so "12\n34\n" yields "12"; no match leaves the empty string.
    size_t end = out.find('\n');
    return end == std::string::npos ? out : out.substr(0, end);
}
