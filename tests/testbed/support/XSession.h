// A private X server for tests and benchmarks that need a display, and the few process,
// window and screenshot helpers the window tests use. Nothing here assumes a DISPLAY
// from the environment: the server picks a free display number itself.
#ifndef TESTS_TESTBED_X_SESSION_H
#define TESTS_TESTBED_X_SESSION_H

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

/// A headless X server (Xvfb) on a display number it chooses itself. The server dies
/// with the process that started it, even if that process crashes.
class PrivateXServer {
  public:
    PrivateXServer() = default;
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    /// Starts the server and sets DISPLAY for this process and its children. False (with
    /// Error() saying why) when Xvfb cannot be started or does not answer within timeout.
    bool Start(double timeoutSeconds = 20.0);
    /// Stops the server and waits for it.
    void Stop();

    /// ":N", valid after a successful Start.
    const std::string& Display() const { return m_display; }
    const std::string& Error() const { return m_error; }

  private:
    pid_t m_pid = -1;
    std::string m_display;
    std::string m_error;
};

/// Seconds on a monotonic clock.
double MonotonicSeconds();

/// Calls condition every few milliseconds until it returns true or timeoutSeconds pass;
/// returns its last answer.
template <class F>
bool PollUntil(F condition, double timeoutSeconds);

/// Pauses the calling thread between two polls (a few milliseconds).
void PollPause();

/// Runs a command through the shell and returns its standard output; *status gets the
/// exit status (-1 if it could not run).
std::string RunCommand(const std::string& command, int* status = nullptr);

/// A child process started with Spawn.
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Starts program with the arguments; standard output and error are kept in a file.
    /// extraEnvironment entries ("NAME=value") are added for the child only; a non-empty
    /// workingDirectory is the child's working directory.
    bool Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment = {},
               const std::string& workingDirectory = std::string());
    /// True while the process has not ended.
    bool Running();
    /// Waits up to timeoutSeconds for the end; true if it ended. Exit data then below.
    bool WaitExit(double timeoutSeconds);
    /// Kills the process (if running) and reaps it.
    void Kill();

    pid_t Pid() const { return m_pid; }
    bool Exited() const { return m_exited; }
    /// Exit status when it exited normally, -1 otherwise.
    int ExitStatus() const { return m_exitStatus; }
    /// Signal that ended it, 0 if none.
    int TermSignal() const { return m_termSignal; }
    /// What the process wrote on standard output and error so far.
    std::string Output() const;

  private:
    void Reap(int status);

    pid_t m_pid = -1;
    bool m_exited = false;
    int m_exitStatus = -1;
    int m_termSignal = 0;
    std::string m_outputPath;
};

/// An RGB image, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    bool Empty() const { return width == 0 || height == 0; }
    const uint8_t* Pixel(int x, int y) const {
        return &rgb[size_t(3) * (size_t(y) * size_t(width) + size_t(x))];
    }
};

/// Screenshot of a window through ImageMagick's import; empty on failure.
Image CaptureWindow(const std::string& windowId);
/// Saves a window's screenshot as a PNG file; false on failure.
bool SaveWindowPng(const std::string& windowId, const std::string& path);
/// Parses a binary PPM (P6, maxval 255 or 65535, kept as 8 bits); empty on malformed data.
Image ParsePpm(const std::string& data);

/// Id of the first visible window whose name contains the text, "" if none yet.
std::string FindWindow(const std::string& nameFragment);

// Template definition.
template <class F>
bool PollUntil(F condition, double timeoutSeconds) {
    double end = MonotonicSeconds() + timeoutSeconds;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (MonotonicSeconds() > end) {
            return condition();
        }
        PollPause();
    }
}

#endif
