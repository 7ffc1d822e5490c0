// GameProcess.h - the real game binary on a private X display, driven with xdotool.
// Which build it starts comes from the environment, so one e2e_tests binary drives any of them:
//   QUORVIN_GAME         the program: this tree's Linux build unless set; the arm64 program
//                        (binfmt_misc hands it to qemu) or a package's launcher as they are
//   QUORVIN_GAME_RUNNER  words put before it, separated by spaces, the first an absolute path:
//                        "/usr/lib/wine/wine64" for quorvin.exe (WINEPREFIX, WINELOADER,
//                        WINEARCH, WINEDEBUG and WINEDLLOVERRIDES come from the environment)
//                        and decide who plays: a row's other user is not taken then
//   QUORVIN_GAME_FREQUENCY  the timer's ticks a second its first line names (a regex; the
//                        Linux builds' 1000000000 unless set)
// The window is found by its title, "OpenGL", whichever build draws it.
#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An Xvfb of its own, so end-to-end tests can run side by side.
class PrivateDisplay {
  public:
    PrivateDisplay(int width = 1024, int height = 768);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    const std::string& Name() const { return name_; }
    // Runs a shell command with DISPLAY set to this display; its standard output.
    std::string Run(const std::string& command) const;
    // Kills the server at once, as a crash would; its clients' connections break.
    void Kill();

  private:
    std::string name_;
    int pid_ = -1;
};

// A headless Wayland compositor of its own for the Wayland rows: sway, run as an unprivileged
// user (it refuses root) with XWayland off, its first output at scale 2 and a second one made
// at scale 1 on request, a pointer and keyboard from tests/helpers/WaylandInput; or weston,
// which draws no decorations. The game and the tools connect to its socket as root.
class PrivateCompositor {
  public:
    enum Kind { Sway, Weston };
    explicit PrivateCompositor(Kind kind = Sway);
    ~PrivateCompositor();
    PrivateCompositor(const PrivateCompositor&) = delete;
    PrivateCompositor& operator=(const PrivateCompositor&) = delete;
    // The socket's path, as WAYLAND_DISPLAY names it.
    const std::string& Socket() const { return socket_; }
    // Runs a shell command with WAYLAND_DISPLAY and SWAYSOCK set; its standard output.
    std::string Run(const std::string& command) const;
    // One line to the input helper (see WaylandInput.cpp); true once the compositor has it.
    bool Input(const std::string& command) const;
    // Kills the compositor at once, as a crash would; its clients' connections break.
    void Kill();
    Kind Which() const { return kind_; }

  private:
    void Ready();
    void Stop();
    Kind kind_;
    std::string dir_, socket_, ipc_;
    int pid_ = -1, inputPid_ = -1, inputIn_ = -1, inputOut_ = -1;
};

// An RGB picture of the whole display.
struct Screenshot {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb;
    const std::uint8_t* At(int x, int y) const { return &Rgb[3 * (y * Width + x)]; }
};

// The command that starts the chosen build, the program last.
std::vector<std::string> GameCommand();
// The two timer lines at start, and the failure report's first line up to its address, as
// regexes for the chosen build (the Windows exe names its module "quorvin.exe").
std::string TimerLinesPattern();
// Whether the chosen build is the Windows exe (run under Wine).
bool WindowsBuild();
std::string ReportPattern();

class GameProcess {
  public:
    // Starts the game in dir on the display; asUser drops to that user; a fileSizeLimit of 0
    // or more caps the size of every file the game writes (RLIMIT_FSIZE: a full disk).
    GameProcess(const PrivateDisplay& display, const std::string& dir,
                const std::string& asUser = "", long long fileSizeLimit = -1);
    // The same game on a Wayland compositor, with no X display to fall back on. Its window is
    // found by its app id; steps, keys and clicks go through the compositor's own tools.
    GameProcess(const PrivateCompositor& compositor, const std::string& dir);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Waits for the game's window to be mapped and to show its first screen. A failure says
    // why: no window or no first screen within the deadline, or the game ended first, with its
    // exit code and standard error.
    testing::AssertionResult WaitForWindow(int seconds = 60);
    // Virtual screen coordinates (origin bottom left, 800x600) to the window's pixels (X11).
    void MoveTo(int vx, int vy);
    // Presses are held until the game shows their effect (a new screen, a changed line, the
    // window gone), or a minute has passed; false then. A busy machine can take longer for a
    // frame than any fixed hold, and a press let go before the game looked is lost.
    bool Click(int vx, int vy);
    // xdotool key names ("a", "shift+b", "Return", "Escape", "BackSpace"), one after another.
    bool Key(const std::string& keys);
    // Escape in a game, held until the pause menu shows.
    bool PauseGame();
    // Steps made by the three below, taken one right after the other in one go: for a game
    // whose clock runs, where each call on its own would start a helper again.
    bool Steps(const std::vector<std::string>& steps);
    std::string ClickStep(int vx, int vy) const;
    std::string KeyStep(const std::string& key) const;
    std::string PauseStep() const;
    // Polls shown until it holds, up to seconds; false on time-out.
    static bool WaitUntil(const std::function<bool()>& shown, int seconds = 60);
    // Press and release sent back to back, as a quick tap or an automation tool sends them (X11).
    void Tap(int vx, int vy);
    // Asks the window to close, as a window manager's close box does.
    void Close();
    // Destroys the window from another client.
    void DestroyWindow();
    // The window's client area, wherever the window is (Wine places it away from the corner).
    Screenshot Shoot() const;
    // Waits for the game to end; the exit code is 128 + signal after a kill.
    ProcessResult Wait(int seconds = 30);
    bool Running();
    // Lets the game run a few frames.
    static void Pause(int milliseconds);
    const std::string& WindowId() const { return window_; }
    int Pid() const { return pid_; }
    // Reads the window's client size again after it has changed.
    void Resized();

  private:
    const PrivateDisplay* display_ = nullptr;
    const PrivateCompositor* compositor_ = nullptr;
    // The window's place in the compositor's layout, in its units; the layout; its output's scale.
    int left_ = 0, top_ = 0, logicalWidth_ = 800, logicalHeight_ = 600;
    int layoutLeft_ = 0, layoutTop_ = 0, layoutWidth_ = 800, layoutHeight_ = 600, scale_ = 1;
    // The Wayland steps: a press held until the screen changes (and lights rectangle lit of the
    // virtual screen, when given), then let go.
    bool WaylandStep(const std::string& step);
    bool WaylandPress(const std::vector<std::string>& down, const std::vector<std::string>& up,
                      const int* lit = nullptr);
    // The helper's line that moves the pointer to a point of the virtual screen.
    std::string WaylandMove(int vx, int vy) const;
    int pid_ = -1;
    int out_ = -1, err_ = -1;
    std::string window_;
    int width_ = 800, height_ = 600;
    std::string ClientPixel(int vx, int vy) const;
    // Runs tests/support/press-until-shown on the window: "shown", or steps.
    bool PressUntilShown(const std::string& what);
    bool ended_ = false;
    ProcessResult result_;
};
