// The real binary's window: opened focused at 800x600, closed by the close box or Alt+F4 with
// exit code 0, and the two ways start-up fails for want of a display or of GL. Signals, a lost
// display and a destroyed window end the run as the close box does, saving the table.
#include "support/GameProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>

namespace {
const std::string TimerLines = TimerLinesPattern();

// Starts the game on a table of poor results and leaves a game through the pause menu, which
// records its result of 0 without saving it; the table the save must then write.
std::string StartWithAPendingResult(GameProcess& game) {
    std::string poor, expected = ScoreRecord("--Player--", 0);
    for (int i = 0; i < 10; ++i) {
        poor += ScoreRecord("low", -5 - i);
        if (i < 9) expected += ScoreRecord("low", -5 - i);
    }
    WriteFileBytes("highScores.dat", poor);
    testing::AssertionResult shown = game.WaitForWindow();
    if (!shown) {
        ADD_FAILURE() << shown.message();
        return "";
    }
    // New Game, Escape, Quit To Menu in one go: the game's clock runs once it starts.
    if (!game.Steps({game.ClickStep(400, 475), game.PauseStep(), game.ClickStep(400, 475)}))
        return "";
    EXPECT_EQ(ReadFileBytes("highScores.dat"), poor) << "not saved yet";
    return expected;
}

// Ctrl+C, the end of the session and a shutdown: signals to a POSIX program, to a Windows one
// console events that Wine sends for SIGINT and for wineboot's end of the session.
TEST(Window, CloseSignalsEndTheRunInOrderAndSaveThePendingResult) {
    const struct {
        int Signal;
        const char* Wineboot;
    } cases[] = {{SIGINT, nullptr}, {SIGHUP, "-e"}, {SIGTERM, "-e -s"}};
    PrivateDisplay display;
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.Signal));
        ScopedWorkDir dir;
        CopyGameImages(dir.Path());
        GameProcess game(display, dir.Path());
        std::string expected = StartWithAPendingResult(game);
        ASSERT_FALSE(expected.empty()) << game.Wait(5).Err;
        if (WindowsBuild() && c.Wineboot) {
            std::vector<std::string> wineboot = GameCommand();
            wineboot.back() = "wineboot";
            for (const char* word : {"-e", "-s"})
                if (std::strstr(c.Wineboot, word)) wineboot.push_back(word);
            RunProcess(wineboot, dir.Path(), 60);
        } else {
            kill(game.Pid(), c.Signal);
        }
        ProcessResult run = game.Wait(30);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_TRUE(std::regex_match(run.Out, std::regex(TimerLines))) << run.Out;
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(ReadFileBytes("highScores.dat"), expected);
        // Wine's end of the session ends its desktop too, a moment later: a game started
        // meanwhile found none and could not make its window. The next case waits for the
        // session's server to be gone and starts in a new session, as after a real logoff.
        if (WindowsBuild() && c.Wineboot) RunProcess({"wineserver", "-w"}, dir.Path(), 60);
    }
}

// The server killed, the connection cut by another client, or the window destroyed by one:
// the run ends in order with the table saved, and says so when the display is gone.
TEST(Window, LostDisplayOrDestroyedWindowEndsInOrderAndSaves) {
    const struct {
        const char* What;
        std::function<void(PrivateDisplay&, GameProcess&)> Break;
        bool DisplayLost;
    } cases[] = {
        {"the server killed", [](PrivateDisplay& display, GameProcess&) { display.Kill(); }, true},
        {"the connection cut (xdotool windowkill)",
         [](PrivateDisplay& display, GameProcess& game) {
             display.Run("xdotool windowkill " + game.WindowId());
         },
         true},
        {"the window destroyed by another client",
         [](PrivateDisplay&, GameProcess& game) { game.DestroyWindow(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        PrivateDisplay display;
        ScopedWorkDir dir;
        CopyGameImages(dir.Path());
        GameProcess game(display, dir.Path());
        std::string expected = StartWithAPendingResult(game);
        ASSERT_FALSE(expected.empty()) << game.Wait(5).Err;
        c.Break(display, game);
        ProcessResult run = game.Wait(30);
        EXPECT_EQ(run.ExitCode, 0);
        std::string lines =
            TimerLines + (c.DisplayLost ? "Error: Lost the connection to the X display!\r\n" : "");
        EXPECT_TRUE(std::regex_match(run.Out, std::regex(lines))) << run.Out;
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(ReadFileBytes("highScores.dat"), expected);
    }
}

TEST(Window, ClosingEndsTheRunWithExitCodeZero) {
    struct CloseCase {
        const char* Name;
        std::function<void(GameProcess&)> Close;
    };
    const CloseCase cases[] = {
        {"close box", [](GameProcess& game) { game.Close(); }},
        {"Alt+F4", [](GameProcess& game) { game.Key("alt+F4"); }},
        {"a back-to-back click on Exit", [](GameProcess& game) { game.Tap(400, 75); }},
    };
    for (const CloseCase& c : cases) {
        PrivateDisplay display;
        ScopedWorkDir dir;
        CopyGameImages(dir.Path());
        GameProcess game(display, dir.Path());
        ASSERT_TRUE(game.WaitForWindow()) << c.Name;
        EXPECT_EQ(display.Run("xdotool getwindowgeometry " + game.WindowId() + " | grep Geo"),
                  "  Geometry: 800x600\n")
            << c.Name;
        c.Close(game);
        ProcessResult run = game.Wait(30);
        EXPECT_EQ(run.ExitCode, 0) << c.Name << ": " << run.Err;
        EXPECT_EQ(run.Out.find("Error"), std::string::npos) << c.Name << ": " << run.Out;
        EXPECT_EQ(run.Err, "") << c.Name;
        std::string saved;
        for (int i = 0; i < 10; ++i)
            saved += ScoreRecord("--Player--", 0);
        EXPECT_EQ(ReadFileBytes("highScores.dat"), saved) << c.Name;
    }
}

// Whether the New Game button's left outline, at virtual x 300, shows as one line of single
// pixels in a picture of the window: drawn at the buffer's own size, not an enlarged one.
bool SharpOutline(const Screenshot& shot) {
    if (shot.Width == 0) return false;
    int x = 300 * shot.Width / 800, y = 125 * shot.Height / 600;
    int lit = 0;
    for (int dx = -4; dx <= 4; ++dx)
        lit += shot.At(x + dx, y)[0] > 160 ? 1 : 0;
    return lit == 1;
}

// On a Wayland compositor the game has a window of its own, drawn at the output's scale: sway
// (headless, no XWayland) with an output at scale 2 and a second one made at scale 1, and
// weston, which draws no decorations (libdecor does). Each row ends the run its own way; the
// run then ends in order, with its lines, exit code 0 and the table saved.
TEST(Window, OnWaylandItsOwnWindowAtTheOutputsScale) {
    std::string defaults, poor, lows;
    for (int i = 0; i < 10; ++i) {
        defaults += ScoreRecord("--Player--", 0);
        poor += ScoreRecord("low", -5 - i);
        if (i < 9) lows += ScoreRecord("low", -5 - i);
    }
    const std::string lost = "Error: Lost the connection to the Wayland compositor!\r\n";
    const struct {
        const char* What;
        PrivateCompositor::Kind Kind;
        std::function<void(PrivateCompositor&, GameProcess&)> Play;
        std::string Line, Before, After;
    } cases[] = {
        {"app id and title; 1600x1200 at scale 2, the menu at its scaled places; closed by the "
         "compositor",
         PrivateCompositor::Sway,
         [](PrivateCompositor& compositor, GameProcess& game) {
             std::string tree = compositor.Run("swaymsg -t get_tree");
             EXPECT_NE(tree.find("\"app_id\": \"quorvin\""), std::string::npos);
             EXPECT_NE(tree.find("\"name\": \"OpenGL\""), std::string::npos);
             Screenshot shot = game.Shoot();
             EXPECT_TRUE(shot.Width == 1600 && shot.Height == 1200) << shot.Width;
             EXPECT_TRUE(SharpOutline(shot));
             game.Close();
         },
         "", "", ""},
        {"the pointer at scale 2: a click on Exit", PrivateCompositor::Sway,
         [](PrivateCompositor&, GameProcess& game) { EXPECT_TRUE(game.Click(400, 75)); }, "", "",
         ""},
        {"a name typed with the compositor's key repeat (wtype)", PrivateCompositor::Sway,
         [](PrivateCompositor& compositor, GameProcess& game) {
             game.Click(400, 375);
             game.Click(400, 475);
             // Held for two and a half seconds: past the delay the repeats type on, one letter
             // a frame that sees one (the name field takes a key once a frame).
             compositor.Run("wtype -P a -s 2500 -p a");
             game.Key("Return");
             game.Click(400, 375);
             ASSERT_TRUE(game.Steps(
                 {game.ClickStep(400, 475), game.PauseStep(), game.ClickStep(400, 475)}));
             EXPECT_TRUE(game.Click(400, 75));
         },
         "", poor, "typed"},
        {"full screen, then closed by Alt+F4", PrivateCompositor::Sway,
         [](PrivateCompositor& compositor, GameProcess& game) {
             compositor.Run("swaymsg '[app_id=quorvin]' fullscreen enable");
             EXPECT_TRUE(GameProcess::WaitUntil([&] {
                 game.Resized();
                 Screenshot shot = game.Shoot();
                 return shot.Width == 2000 && shot.Height == 1500 && SharpOutline(shot);
             }));
             game.Key("alt+F4");
         },
         "", "", ""},
        {"moved to an output at scale 1: 800x600, the pointer follows", PrivateCompositor::Sway,
         [](PrivateCompositor& compositor, GameProcess& game) {
             compositor.Run("swaymsg create_output && swaymsg output HEADLESS-2 mode 1024x768 "
                            "scale 1 pos 1000 0 && swaymsg '[app_id=quorvin]' move container "
                            "to output HEADLESS-2");
             EXPECT_TRUE(GameProcess::WaitUntil([&] {
                 game.Resized();
                 Screenshot shot = game.Shoot();
                 return shot.Width == 800 && shot.Height == 600 && SharpOutline(shot);
             }));
             EXPECT_TRUE(game.Click(400, 75));
         },
         "", "", ""},
        {"SIGTERM", PrivateCompositor::Sway,
         [](PrivateCompositor&, GameProcess& game) { kill(game.Pid(), SIGTERM); }, "", "", ""},
        {"the compositor killed", PrivateCompositor::Sway,
         [](PrivateCompositor& compositor, GameProcess&) { compositor.Kill(); }, lost, "", ""},
        {"weston: drawn in libdecor's frame, closed by SIGTERM", PrivateCompositor::Weston,
         [](PrivateCompositor&, GameProcess& game) { kill(game.Pid(), SIGTERM); }, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        PrivateCompositor compositor(c.Kind);
        ScopedWorkDir dir;
        CopyGameImages(dir.Path());
        if (!c.Before.empty()) WriteFileBytes("highScores.dat", c.Before);
        GameProcess game(compositor, dir.Path());
        ASSERT_TRUE(game.WaitForWindow());
        c.Play(compositor, game);
        ProcessResult run = game.Wait(30);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_TRUE(std::regex_match(run.Out, std::regex(TimerLines + c.Line))) << run.Out;
        EXPECT_EQ(run.Err, "");
        std::string saved = ReadFileBytes("highScores.dat"), after = c.After;
        if (after == "typed") {
            // As many letters as frames saw the held key, up to the field's 10: more than one.
            std::string name =
                saved.substr(1, saved.empty() ? 0 : std::min<std::size_t>(10, saved[0]));
            EXPECT_GT(name.size(), 1u);
            after = ScoreRecord(std::string(name.size(), 'a'), 0) + lows;
        }
        EXPECT_EQ(saved, after.empty() ? defaults : after);
    }
}

// Without a window manager to give it, the X11 build takes the input focus itself.
TEST(Window, OpensWithTheInputFocus) {
    PrivateDisplay display;
    ScopedWorkDir dir;
    CopyGameImages(dir.Path());
    GameProcess game(display, dir.Path());
    ASSERT_TRUE(game.WaitForWindow());
    EXPECT_EQ(display.Run("xdotool getwindowfocus"), game.WindowId() + "\n");
}

// No display at all, a Wayland socket where no compositor answers (X11 is tried then), and
// Wayland asked for by name where there is none (no quiet X11 then).
TEST(Window, WithoutADisplayOneLineAndNoScoreFile) {
    const struct {
        std::vector<std::string> Environment;
        const char* Line;
    } cases[] = {
        {{"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"}, "Error: Failed to open the X display!\r\n"},
        {{"-u", "DISPLAY", "WAYLAND_DISPLAY=/nonexistent/wayland-0"},
         "Error: Failed to open the X display!\r\n"},
        {{"-u", "WAYLAND_DISPLAY", "QUORVIN_BACKEND=wayland"},
         "Error: Failed to connect to the Wayland compositor!\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        ScopedWorkDir dir;
        CopyGameImages(dir.Path());
        std::vector<std::string> command = {"/usr/bin/env"};
        command.insert(command.end(), c.Environment.begin(), c.Environment.end());
        for (const std::string& word : GameCommand())
            command.push_back(word);
        ProcessResult run = RunProcess(command, dir.Path(), 30);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, c.Line);
        EXPECT_EQ(run.Err, "");
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/highScores.dat"));
    }
}

TEST(Window, AServerWithoutGlFailsAtThePixelFormatAfterTheCleanUp) {
    ScopedWorkDir dir;
    CopyGameImages(dir.Path());
    // A display of our own without the GLX extension; the game's exit code is passed on.
    const std::string script =
        "for n in $(seq 400 460); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || "
        "break; done; "
        "Xvfb :$n -nolisten tcp -extension GLX >/dev/null 2>&1 & x=$!; "
        "for i in $(seq 100); do xdpyinfo -display :$n >/dev/null 2>&1 && break; sleep 0.1; done; "
        "DISPLAY=:$n \"$@\"; rc=$?; kill $x; wait $x; exit $rc";
    std::vector<std::string> command = {"/bin/sh", "-c", script, "sh"};
    for (const std::string& word : GameCommand())
        command.push_back(word);
    ProcessResult run = RunProcess(command, dir.Path(), 60);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "Error: Failed to releae rendering context\r\n"
                       "Error: Failed to find a suitable pixel format\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/highScores.dat"));
}
} // namespace
