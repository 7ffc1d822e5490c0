#include "GameProcess.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/wait.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {
std::string Capture(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

std::string Environment(const char* name, const std::string& otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? value : otherwise;
}

void Drain(int fd, std::string& sink) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) sink.append(buffer, static_cast<std::size_t>(n));
}
} // namespace

// What counts as the screen, as tests/support/press-until-shown sees it: the white and green
// pixels, without the frame rate's rows and the Time line, which change by themselves.
std::vector<bool> ShownBits(const Screenshot& shot) {
    std::vector<bool> bits(shot.Rgb.size() / 3);
    int top = 20 * shot.Height / 600, timeTop = 538 * shot.Height / 600,
        timeBottom = 560 * shot.Height / 600, timeRight = 260 * shot.Width / 800;
    for (int y = top; y < shot.Height; ++y)
        for (int x = 0; x < shot.Width; ++x) {
            if (y >= timeTop && y < timeBottom && x < timeRight) continue;
            const std::uint8_t* p = shot.At(x, y);
            bool white = p[0] > 160 && p[1] > 160 && p[2] > 160;
            bool green = p[1] > 160 && p[0] < 100 && p[2] < 100;
            bits[static_cast<std::size_t>(y) * shot.Width + x] = white || green;
        }
    return bits;
}

// Whether a rectangle of the virtual screen (left, top, right, bottom, from the top) shows
// anything in the screen's bits.
bool LitIn(const Screenshot& shot, const std::vector<bool>& bits, const int* rect) {
    for (int y = rect[1] * shot.Height / 600; y <= rect[3] * shot.Height / 600; ++y)
        for (int x = rect[0] * shot.Width / 800; x <= rect[2] * shot.Width / 800; ++x)
            if (y < shot.Height && x < shot.Width &&
                bits[static_cast<std::size_t>(y) * shot.Width + x])
                return true;
    return false;
}

Screenshot ParsePpm(const std::string& ppm) {
    Screenshot shot;
    int maxValue = 0, consumed = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &shot.Width, &shot.Height, &maxValue,
                    &consumed) != 3)
        return shot;
    std::size_t start = static_cast<std::size_t>(consumed) + 1;
    shot.Rgb.assign(ppm.begin() + static_cast<std::ptrdiff_t>(start), ppm.end());
    shot.Rgb.resize(static_cast<std::size_t>(shot.Width) * shot.Height * 3);
    return shot;
}

// Evdev codes of the keys the Wayland rows press, by xdotool's names.
int EvdevCode(const std::string& name) {
    static const std::pair<const char*, int> named[] = {
        {"Escape", KEY_ESC},  {"Return", KEY_ENTER},    {"BackSpace", KEY_BACKSPACE},
        {"alt", KEY_LEFTALT}, {"shift", KEY_LEFTSHIFT}, {"ctrl", KEY_LEFTCTRL},
        {"F4", KEY_F4},       {"space", KEY_SPACE}};
    for (const auto& [key, code] : named)
        if (name == key) return code;
    static const char* rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const int firsts[] = {KEY_1, KEY_Q, KEY_A, KEY_Z};
    for (int row = 0; row < 4 && name.size() == 1; ++row)
        if (const char* at = std::strchr(rows[row], name[0]))
            return firsts[row] + static_cast<int>(at - rows[row]);
    return 0;
}

std::vector<std::string> GameCommand() {
    std::vector<std::string> command;
    std::string runner = Environment("QUORVIN_GAME_RUNNER", "");
    for (std::size_t start = 0; start < runner.size();) {
        std::size_t end = runner.find(' ', start);
        if (end == std::string::npos) end = runner.size();
        if (end > start) command.push_back(runner.substr(start, end - start));
        start = end + 1;
    }
    command.push_back(Environment("QUORVIN_GAME", QUORVIN_BINARY));
    return command;
}

std::string TimerLinesPattern() {
    return "Performance Counter frequency: " +
           Environment("QUORVIN_GAME_FREQUENCY", "1000000000") +
           " ticks per second\r\nStart Time: -?[0-9]+\r\n";
}

bool WindowsBuild() {
    const std::string program = GameCommand().back();
    return program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
}

std::string ReportPattern() {
    return std::string("Exception EInOutError in module quorvin") + (WindowsBuild() ? "\\.exe" : "") +
           " at [0-9A-F]{8}\\.\r\n";
}

PrivateDisplay::PrivateDisplay(int width, int height) {
    // The server picks a free display number itself and tells us on a pipe once it accepts
    // connections. Choosing the number here raced with other test runs: a server that lost the
    // race still answered xdpyinfo with the winner's display, so two games shared one screen.
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        std::string fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    std::string number;
    pollfd pending = {ready[0], POLLIN, 0};
    char c;
    while (poll(&pending, 1, 20000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        throw std::runtime_error("Xvfb did not start");
    }
    name_ = ":" + number;
}

PrivateDisplay::~PrivateDisplay() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

void PrivateDisplay::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string PrivateDisplay::Run(const std::string& command) const {
    // Helpers run without what a sanitized run preloads for the game's GL driver: it would
    // slow each one down more than a crate's time on a busy machine.
    return Capture("DISPLAY=" + name_ + " LD_PRELOAD= " + command + " 2>/dev/null");
}

namespace {
// Sway and weston refuse to run as root; the rows run them as this user, made where missing.
constexpr const char* CompositorUser = "quorvin-wayland";

passwd* CompositorAccount() {
    std::system("id quorvin-wayland >/dev/null 2>&1 || useradd --system --no-create-home "
                "--shell /usr/sbin/nologin quorvin-wayland");
    passwd* user = getpwnam(CompositorUser);
    if (user == nullptr) throw std::runtime_error("cannot make the user the compositor runs as");
    return user;
}

// The sway configuration: no XWayland, the first output 1000x750 at scale 2 (the window's
// 800x600 floats in its middle and can go full screen), no borders to take from the window.
const char* SwayConfig = "xwayland disable\n"
                         "output HEADLESS-1 mode 2000x1500 scale 2\n"
                         "default_border none\n"
                         "default_floating_border none\n"
                         "for_window [app_id=\"quorvin\"] floating enable\n";
} // namespace

PrivateCompositor::PrivateCompositor(Kind kind) : kind_(kind) {
    passwd* user = CompositorAccount();
    char pattern[] = "/tmp/quorvin-wayland-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    if (chown(dir_.c_str(), user->pw_uid, user->pw_gid) != 0)
        throw std::runtime_error("cannot give " + dir_ + " to the compositor's user");
    WriteFileBytes(dir_ + "/config", SwayConfig);
    uid_t uid = user->pw_uid;
    gid_t gid = user->pw_gid;
    pid_ = fork();
    if (pid_ == 0) {
        int log = open((dir_ + "/log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        dup2(log, 1);
        dup2(log, 2);
        if (chdir(dir_.c_str()) != 0 || setgroups(0, nullptr) != 0 || setgid(gid) != 0 ||
            setuid(uid) != 0)
            _exit(125);
        clearenv();
        setenv("PATH", "/usr/bin:/bin", 1);
        setenv("HOME", dir_.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        if (kind == Sway) {
            setenv("WLR_BACKENDS", "headless", 1);
            setenv("WLR_RENDERER", "pixman", 1);
            setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
            execlp("sway", "sway", "-c", (dir_ + "/config").c_str(), static_cast<char*>(nullptr));
        } else {
            // The debug protocol lets weston-screenshooter take pictures.
            execlp("weston", "weston", "--backend=headless-backend.so", "--socket=wayland-1",
                   "--width=800", "--height=600", "--scale=2", "--use-pixman", "--idle-time=0",
                   "--debug", static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    socket_ = dir_ + "/wayland-1";
    try {
        Ready();
    } catch (...) {
        // No destructor runs for an object whose constructor failed: the compositor goes here.
        Stop();
        throw;
    }
}

void PrivateCompositor::Ready() {
    // Ready once its socket takes connections (sway: and its IPC answers).
    bool ready = GameProcess::WaitUntil([&] {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_ && (pid_ = -1) < 0)
            throw std::runtime_error("the compositor ended at start: " +
                                     ReadFileBytes(dir_ + "/log"));
        if (access(socket_.c_str(), F_OK) != 0) return false;
        if (kind_ == Weston) return Run("weston-info >/dev/null && echo up") == "up\n";
        ipc_ = Run("ls " + dir_ + "/sway-ipc.*.sock | head -1");
        if (!ipc_.empty()) ipc_.pop_back();
        return !ipc_.empty() && Run("swaymsg -t get_version >/dev/null && echo up") == "up\n";
    });
    if (!ready)
        throw std::runtime_error("the compositor did not start: " + ReadFileBytes(dir_ + "/log"));
    if (kind_ != Sway) return;
    // Its pointer and keyboard: a helper that stays for the compositor's life.
    int toHelper[2], fromHelper[2];
    if (pipe(toHelper) != 0 || pipe(fromHelper) != 0) throw std::runtime_error("pipe failed");
    inputPid_ = fork();
    if (inputPid_ == 0) {
        dup2(toHelper[0], 0);
        dup2(fromHelper[1], 1);
        close(toHelper[1]);
        close(fromHelper[0]);
        setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
        execl(WAYLAND_INPUT_BINARY, WAYLAND_INPUT_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toHelper[0]);
    close(fromHelper[1]);
    inputIn_ = toHelper[1];
    inputOut_ = fromHelper[0];
    if (!Input("")) throw std::runtime_error("the virtual pointer and keyboard did not start");
}

PrivateCompositor::~PrivateCompositor() {
    Stop();
}

void PrivateCompositor::Stop() {
    if (inputIn_ >= 0) close(inputIn_);
    if (inputOut_ >= 0) close(inputOut_);
    if (inputPid_ > 0) {
        kill(inputPid_, SIGTERM);
        waitpid(inputPid_, nullptr, 0);
    }
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = inputPid_ = inputIn_ = inputOut_ = -1;
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

void PrivateCompositor::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string PrivateCompositor::Run(const std::string& command) const {
    // Exported, so every command of a pipe or list has them.
    return Capture("export WAYLAND_DISPLAY=" + socket_ + " SWAYSOCK=" + ipc_ +
                   " XDG_RUNTIME_DIR=" + dir_ + " LD_PRELOAD=; (" + command + ") 2>/dev/null");
}

bool PrivateCompositor::Input(const std::string& command) const {
    // An empty command only waits for the helper's first "ok", that it is ready.
    if (!command.empty()) {
        std::string line = command + "\n";
        if (write(inputIn_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return false;
    }
    std::string answer;
    char c;
    pollfd pending = {inputOut_, POLLIN, 0};
    while (poll(&pending, 1, 30000) > 0 && read(inputOut_, &c, 1) == 1 && c != '\n')
        answer += c;
    return answer == "ok";
}

GameProcess::GameProcess(const PrivateDisplay& display, const std::string& dir,
                         const std::string& asUser, long long fileSizeLimit)
    : display_(&display) {
    // Behind a runner the player is whoever it makes us: the Wine prefix is root's, and
    // tests/wine/run's runner drops root's power over file modes instead.
    bool runner = !Environment("QUORVIN_GAME_RUNNER", "").empty();
    ChildProcess child = StartChild(GameCommand(), dir, runner ? "" : asUser, display.Name(),
                                    fileSizeLimit);
    pid_ = child.Pid;
    out_ = child.Out;
    err_ = child.Err;
}

GameProcess::GameProcess(const PrivateCompositor& compositor, const std::string& dir)
    : compositor_(&compositor) {
    ChildProcess child = StartChild(GameCommand(), dir, "", compositor.Socket());
    pid_ = child.Pid;
    out_ = child.Out;
    err_ = child.Err;
}

GameProcess::~GameProcess() {
    if (!ended_) {
        kill(pid_, SIGKILL);
        Wait(5);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
}

bool GameProcess::Running() {
    if (ended_) return false;
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        result_.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        Drain(out_, result_.Out);
        Drain(err_, result_.Err);
        return false;
    }
    return true;
}

testing::AssertionResult GameProcess::WaitForWindow(int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // On Wayland: the window by its app id (on weston the whole screen) showing its first screen.
    while (compositor_ != nullptr && std::chrono::steady_clock::now() < deadline && Running()) {
        Resized();
        if (!window_.empty()) {
            Screenshot shot = Shoot();
            std::vector<bool> bits = ShownBits(shot);
            if (std::count(bits.begin(), bits.end(), true) > 100)
                return testing::AssertionSuccess();
        }
        Pause(100);
    }
    while (compositor_ == nullptr && std::chrono::steady_clock::now() < deadline && Running()) {
        std::string found = display_->Run("xdotool search --onlyvisible --name '^OpenGL$'");
        if (!found.empty()) {
            window_ = found.substr(0, found.find('\n'));
            Resized();
            if (PressUntilShown("shown")) return testing::AssertionSuccess();
            break;
        }
        Pause(100);
    }
    if (Running())
        return testing::AssertionFailure()
               << (window_.empty() ? "no window" : "a window but no first screen") << " within "
               << seconds << " s on "
               << (display_ != nullptr ? "display " + display_->Name() : compositor_->Socket());
    return testing::AssertionFailure()
           << "the game ended with exit code " << result_.ExitCode << " before its window showed"
           << "; its standard error: \"" << result_.Err << "\"; its standard output: \""
           << result_.Out << "\"";
}

std::string GameProcess::ClientPixel(int vx, int vy) const {
    // The client area shows the 800x600 virtual screen stretched, y downwards.
    int px = vx * width_ / 800;
    int py = (600 - vy) * height_ / 600;
    return "mousemove --window " + window_ + " " + std::to_string(px) + " " + std::to_string(py);
}

void GameProcess::MoveTo(int vx, int vy) {
    // Events reach the game in order, so the next press finds the pointer here.
    display_->Run("xdotool " + ClientPixel(vx, vy));
}

std::string GameProcess::WaylandMove(int vx, int vy) const {
    // In eighths of the compositor's units, for the scaled buffer's pixels in between.
    int x = 8 * (left_ - layoutLeft_) + vx * 8 * logicalWidth_ / 800;
    int y = 8 * (top_ - layoutTop_) + (600 - vy) * 8 * logicalHeight_ / 600;
    return "move " + std::to_string(x) + " " + std::to_string(y) + " " +
           std::to_string(8 * layoutWidth_) + " " + std::to_string(8 * layoutHeight_);
}

bool GameProcess::WaylandPress(const std::vector<std::string>& down,
                               const std::vector<std::string>& up, const int* lit) {
    std::vector<bool> before = ShownBits(Shoot());
    for (const std::string& command : down)
        compositor_->Input(command);
    bool shown = WaitUntil([&] {
        if (!Running()) return true;
        Screenshot shot = Shoot();
        if (shot.Rgb.empty()) return false;
        std::vector<bool> now = ShownBits(shot);
        return now != before && (lit == nullptr || LitIn(shot, now, lit));
    });
    for (const std::string& command : up)
        compositor_->Input(command);
    return shown;
}

bool GameProcess::WaylandStep(const std::string& step) {
    int vx = 0, vy = 0;
    char key[64] = {};
    if (std::sscanf(step.c_str(), "click %d %d", &vx, &vy) == 2)
        return WaylandPress({WaylandMove(vx, vy), "button down"}, {"button up"});
    // The pause menu's Quit To Menu outline, at virtual x 280 from y 450 to 500.
    static const int quitOutline[] = {278, 100, 282, 150};
    bool pause = step == "pause";
    if (!pause && std::sscanf(step.c_str(), "key %63s", key) != 1) return false;
    std::vector<std::string> down, up;
    std::string keys = pause ? "Escape" : key;
    for (std::size_t start = 0; start <= keys.size();) {
        std::size_t end = std::min(keys.find('+', start), keys.size());
        std::string code = std::to_string(EvdevCode(keys.substr(start, end - start)));
        down.push_back("key down " + code);
        up.insert(up.begin(), "key up " + code);
        start = end + 1;
    }
    return WaylandPress(down, up, pause ? quitOutline : nullptr);
}

bool GameProcess::PressUntilShown(const std::string& what) {
    // Its exit status comes back as the output's one line.
    return display_->Run(QUORVIN_SOURCE_DIR "/tests/support/press-until-shown " + window_ + " " +
                         what + "; echo $?") == "0\n";
}

void GameProcess::Tap(int vx, int vy) {
    display_->Run("xdotool " + ClientPixel(vx, vy) + " click 1");
}

bool GameProcess::WaitUntil(const std::function<bool()>& shown, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!shown()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Pause(50);
    }
    return true;
}

std::string GameProcess::ClickStep(int vx, int vy) const {
    if (compositor_ != nullptr) return "click " + std::to_string(vx) + " " + std::to_string(vy);
    // The pointer's move reaches the game before the press, so there is nothing to wait for.
    return "press '" + ClientPixel(vx, vy) + " mousedown 1' 'mouseup 1'";
}

std::string GameProcess::KeyStep(const std::string& key) const {
    if (compositor_ != nullptr) return "key " + key;
    // A key whose character has no glyph shows nothing: it is held for two new frames.
    std::string frames = key.compare(0, 4, "XF86") == 0 ? "--frames 2 " : "";
    return frames + "press 'keydown " + key + "' 'keyup " + key + "'";
}

std::string GameProcess::PauseStep() const {
    if (compositor_ != nullptr) return "pause";
    // The pause menu's Quit To Menu outline, at virtual x 280 from y 450 to 500.
    int left = 280 * width_ / 800, top = 100 * height_ / 600, bottom = 150 * height_ / 600;
    return "--lit " + std::to_string(left - 2) + "," + std::to_string(top) + "," +
           std::to_string(left + 2) + "," + std::to_string(bottom) + " " + KeyStep("Escape");
}

bool GameProcess::Steps(const std::vector<std::string>& steps) {
    if (compositor_ != nullptr) {
        for (const std::string& step : steps)
            if (!WaylandStep(step)) return false;
        return true;
    }
    std::string what;
    for (const std::string& step : steps)
        what += " " + step;
    return PressUntilShown(what);
}

bool GameProcess::Click(int vx, int vy) { return Steps({ClickStep(vx, vy)}); }

void GameProcess::Resized() {
    if (compositor_ != nullptr && compositor_->Which() == PrivateCompositor::Weston) {
        window_ = "weston";
        return;
    }
    if (compositor_ != nullptr) {
        // The window by its app id, and the layout its pointer moves in, in sway's units.
        std::string found = compositor_->Run(
            "swaymsg -t get_tree | python3 -c 'import json, sys\n"
            "tree = json.load(sys.stdin)\n"
            "def walk(n):\n"
            "    yield n\n"
            "    for c in n[\"nodes\"] + n[\"floating_nodes\"]: yield from walk(c)\n"
            "for o in tree[\"nodes\"]:\n"
            "    for n in walk(o):\n"
            "        if n.get(\"app_id\") == \"quorvin\":\n"
            "            r = n[\"rect\"]\n"
            "            print(n[\"id\"], r[\"x\"], r[\"y\"], r[\"width\"], r[\"height\"],"
            " tree[\"rect\"][\"x\"], tree[\"rect\"][\"y\"],"
            " tree[\"rect\"][\"width\"], tree[\"rect\"][\"height\"],"
            " int(o.get(\"scale\", 1)))'");
        int id = 0;
        if (std::sscanf(found.c_str(), "%d %d %d %d %d %d %d %d %d %d", &id, &left_, &top_,
                        &logicalWidth_, &logicalHeight_, &layoutLeft_, &layoutTop_, &layoutWidth_,
                        &layoutHeight_, &scale_) == 10)
            window_ = std::to_string(id);
        return;
    }
    std::string geometry = display_->Run("xdotool getwindowgeometry --shell " + window_);
    std::size_t w = geometry.find("WIDTH="), h = geometry.find("HEIGHT=");
    if (w != std::string::npos) width_ = std::atoi(geometry.c_str() + w + 6);
    if (h != std::string::npos) height_ = std::atoi(geometry.c_str() + h + 7);
}

bool GameProcess::Key(const std::string& keys) {
    std::vector<std::string> steps;
    std::size_t start = 0;
    while (start < keys.size()) {
        std::size_t end = keys.find(' ', start);
        if (end == std::string::npos) end = keys.size();
        if (end > start) steps.push_back(KeyStep(keys.substr(start, end - start)));
        start = end + 1;
    }
    return Steps(steps);
}

bool GameProcess::PauseGame() { return Steps({PauseStep()}); }

void GameProcess::Close() {
    if (compositor_ != nullptr) {
        compositor_->Run("swaymsg '[app_id=quorvin]' kill");
        return;
    }
    display_->Run(QUORVIN_SOURCE_DIR "/tools/close-window " + window_);
}

void GameProcess::DestroyWindow() {
    display_->Run(QUORVIN_SOURCE_DIR "/tools/close-window --destroy " + window_);
}

Screenshot GameProcess::Shoot() const {
    if (compositor_ != nullptr && compositor_->Which() == PrivateCompositor::Weston)
        // The whole screen: weston tells no window's place. Its pictures carry the buffers'
        // unused alpha byte as alpha, which is left out.
        return ParsePpm(compositor_->Run(
            "cd \"$(mktemp -d)\" && weston-screenshooter && convert wayland-screenshot-*.png "
            "-alpha off -depth 8 ppm:-; rm -rf \"$PWD\""));
    if (compositor_ != nullptr)
        // The window's place at the output's scale: its buffer's pixels.
        return ParsePpm(compositor_->Run("grim -t ppm -s " + std::to_string(scale_) + " -g '" +
                                         std::to_string(left_) + "," + std::to_string(top_) + " " +
                                         std::to_string(logicalWidth_) + "x" +
                                         std::to_string(logicalHeight_) + "' -"));
    return ParsePpm(display_->Run("import -window " + window_ + " -depth 8 ppm:-"));
}

ProcessResult GameProcess::Wait(int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (Running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        }
        // Keep the pipes from filling while we wait.
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (poll(fds, 2, 50) > 0) {
            char buffer[4096];
            for (int i = 0; i < 2; ++i)
                if (fds[i].revents & POLLIN) {
                    ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                    if (n > 0) (i == 0 ? result_.Out : result_.Err).append(buffer, static_cast<std::size_t>(n));
                }
        }
    }
    return result_;
}

void GameProcess::Pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
