// The game window on Win32, against the real window system and GL (under Wine in Xvfb).
#include "platform/win32/Win32Window.h"

#include "app/WindowProc.h"
#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "platform/OpenGLFuncs.h"
#include "platform/Sys.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {
// Ends each line with CR LF, the bytes the console capture holds.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines)
        (text += line) += "\r\n";
    return text;
}

// Asks whether the "OpenGL" class is still registered to this module, so the tests can check that
// teardown or a failed create unregistered it.
bool ClassRegistered() {
    WNDCLASSA info{};
    return GetClassInfoA(GetModuleHandleA(nullptr), "OpenGL", &info) != 0;
}

// The cursor's display counter (ShowCursor has no plain query).
int CursorCount() {
    // ShowCursor returns the counter after its change, so raising and then lowering it leaves the
    // counter as it was, and count - 1 is the value before: with a counter of 0, this call returns
    // 1 and the function gives 0.
    int count = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return count - 1;
}

// Runs one create and returns what it wrote to the console.
// Console lines as written, byte for byte: descriptor 1 goes to a binary file meanwhile
// (the test framework's own capture reads back in text mode and would fold CR LF).
template <typename Action> std::string CapturingLines(Action action) {
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "qvl", 0, path);
    // Keeps the original standard output so that it can be put back once the action has run.
    int saved = _dup(1);
    int file = _open(path, _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    _dup2(file, 1);
    // Descriptor 1 now refers to the file on its own, so putting the saved one back later lets go
    // of the file.
    _close(file);
    action();
    // The file is read only after descriptor 1 is restored, and then deleted.
    _dup2(saved, 1);
    _close(saved);
    std::string lines;
    if (FILE* in = std::fopen(path, "rb")) {
        char buffer[512];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) lines.append(buffer, n);
        std::fclose(in);
    }
    DeleteFileA(path);
    return lines;
}

std::string CreateCapturingLines(bool fullScreen, bool& created) {
    // The size is fixed at 800x600 with 32 bits. The result goes out through created because
    // CapturingLines returns only the captured text.
    return CapturingLines([&] { created = CreateGameWindow(800, 600, fullScreen, 32, WindowProc); });
}

std::string DestroyCapturingLines(bool fullScreen) {
    return CapturingLines([&] { DestroyGameWindow(fullScreen); });
}

class Win32Window : public testing::Test {
  protected:
    void TearDown() override {
        if (WindowHandle != nullptr) DestroyGameWindow(false);
        Win32Calls = DefaultWin32Calls;
        UnregisterClassA("OpenGL", GetModuleHandleA(nullptr));
    }
};

// Pumps until a message of that number comes out of the queue; the others are dispatched.
bool TakeMessage(std::uint32_t number, SysMessage& msg) {
    // Gives up after 10000 tries, each empty try sleeping 1 ms. A quit message also ends the
    // search, with false.
    for (int i = 0; i < 10000; ++i) {
        if (!SysPeekMessage(msg)) {
            Sleep(1);
            continue;
        }
        if (msg.message == number) return true;
        if (msg.message == WmQuit) return false;
        // Messages other than the one wanted are still translated and dispatched, so the window
        // keeps handling its own traffic.
        SysTranslateMessage(msg);
        SysDispatchMessage(msg);
    }
    return false;
}

// Failing stand-ins for single platform calls.
ATOM WINAPI FailRegister(const WNDCLASSA*) {
    return 0;
}
HWND WINAPI FailCreateWindow(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU,
                             HINSTANCE, LPVOID) {
    return nullptr;
}
HDC WINAPI FailGetDC(HWND) {
    return nullptr;
}
int WINAPI FailChoose(HDC, const PIXELFORMATDESCRIPTOR*) {
    return 0;
}
BOOL WINAPI FailSet(HDC, int, const PIXELFORMATDESCRIPTOR*) {
    return FALSE;
}
HGLRC WINAPI FailCreateContext(HDC) {
    return nullptr;
}
BOOL WINAPI FailActivate(HDC dc, HGLRC context) {
    // Fails only when a context is being made current. A release call, which passes a null
    // context, goes to the real wglMakeCurrent so that cleanup still detaches GL.
    return context != nullptr ? FALSE : wglMakeCurrent(dc, nullptr);
}
BOOL WINAPI FailRelease(HGLRC) {
    return FALSE;
}
BOOL WINAPI FailDestroyWindow(HWND window) {
    DestroyWindow(window); // really gone, so the class can go too
    return FALSE;
}

// Display-mode changes are recorded, never made.
std::vector<DEVMODEA*> ModeRequests;
std::vector<DWORD> ModeFlags;
// The answer given to a mode request; a null mode, which restores the display, always succeeds.
LONG ModeAnswer = DISP_CHANGE_SUCCESSFUL;
LONG WINAPI RecordModeChange(DEVMODEA* mode, DWORD flags) {
    ModeRequests.push_back(mode);
    ModeFlags.push_back(flags);
    if (mode != nullptr) {
        // Each real mode request must ask for the size and depth that create was given: 800x600 at
        // 32 bits.
        EXPECT_EQ(mode->dmSize, 156u);
        EXPECT_EQ(mode->dmPelsWidth, 800u);
        EXPECT_EQ(mode->dmPelsHeight, 600u);
        EXPECT_EQ(mode->dmBitsPerPel, 32u);
        EXPECT_EQ(mode->dmFields, 0x001C0000u);
    }
    return mode != nullptr ? ModeAnswer : DISP_CHANGE_SUCCESSFUL;
}
} // namespace

TEST_F(Win32Window, WindowedCreateGivesTheDesignedWindowAndContext) {
    Win32Calls.ChangeDisplaySettingsA = RecordModeChange;
    ModeRequests.clear();
    // Recorded so the test can check that create and destroy leave the cursor counter where it
    // was.
    int cursor = CursorCount();
    bool created = false;
    // A windowed create that succeeds writes nothing to the console.
    EXPECT_EQ(CreateCapturingLines(false, created), "");
    ASSERT_TRUE(created);

    EXPECT_EQ(FindWindowA("OpenGL", "OpenGL"), WindowHandle);
    RECT client{};
    GetClientRect(WindowHandle, &client);
    EXPECT_EQ(client.right - client.left, 800);
    EXPECT_EQ(client.bottom - client.top, 600);
    EXPECT_TRUE(IsWindowVisible(WindowHandle));
    EXPECT_EQ(GetClassLongA(WindowHandle, GCL_STYLE), 0x23u);
    // Only the masked bits are required; the window may carry other style bits.
    EXPECT_EQ(GetWindowLongA(WindowHandle, GWL_STYLE) & 0x06CF0000, 0x06CF0000);
    EXPECT_EQ(GetWindowLongA(WindowHandle, GWL_EXSTYLE) & 0x00040100, 0x00040100);
    EXPECT_EQ(GetDC(WindowHandle), DeviceContext) << "the class asks for a private DC";
    EXPECT_EQ(wglGetCurrentContext(), RenderingContext);
    EXPECT_EQ(wglGetCurrentDC(), DeviceContext);
    EXPECT_TRUE(GameControlWordHolds()) << "window or GL set-up changed the FPU";

    PIXELFORMATDESCRIPTOR format{};
    DescribePixelFormat(DeviceContext, GetPixelFormat(DeviceContext), sizeof format, &format);
    EXPECT_TRUE(format.dwFlags & PFD_DOUBLEBUFFER);
    EXPECT_TRUE(format.dwFlags & PFD_SUPPORT_OPENGL);
    // GL must get a depth buffer of at least 16 bits.
    EXPECT_GE(format.cDepthBits, 16);

    // The requested size reached ResizeScene.
    EXPECT_EQ(ScreenWidth, 800);
    EXPECT_EQ(ScreenHeight, 600);

    // Windowed mode never touches the display mode or the cursor.
    EXPECT_EQ(DestroyCapturingLines(false), "");
    EXPECT_TRUE(ModeRequests.empty());
    EXPECT_EQ(CursorCount(), cursor);
    EXPECT_EQ(FindWindowA("OpenGL", "OpenGL"), nullptr);
    EXPECT_FALSE(ClassRegistered());
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

// The cases fail the steps in the order create takes them. The release-context line comes before
// the message of each failed step from window creation through context creation. The register
// failure has nothing to release, and the activate failure prints only its own line.
TEST_F(Win32Window, AFailedStepReleasesTheChainBeforeItsLine) {
    const char* const noContext = "Error: Failed to releae rendering context";
    struct Case {
        const char* step;
        void (*breakIt)(WindowCalls&);
        std::string lines;
    } cases[] = {
        {"register", [](WindowCalls& c) { c.RegisterClassA = FailRegister; },
         Lines({"Error: Failed to register the window class!"})},
        {"window", [](WindowCalls& c) { c.CreateWindowExA = FailCreateWindow; },
         Lines({noContext, "Error: Failed to create window!"})},
        {"device context", [](WindowCalls& c) { c.GetDC = FailGetDC; },
         Lines({noContext, "Error: Failed to get a device context!"})},
        {"choose format", [](WindowCalls& c) { c.ChoosePixelFormat = FailChoose; },
         Lines({noContext, "Error: Failed to find a suitable pixel format"})},
        {"set format", [](WindowCalls& c) { c.SetPixelFormat = FailSet; },
         Lines({noContext, "Error: Failed to set the pixel format"})},
        {"create context", [](WindowCalls& c) { c.wglCreateContext = FailCreateContext; },
         Lines({noContext, "Error: Failed to create an OpenGL rendering context"})},
        {"activate", [](WindowCalls& c) { c.wglMakeCurrent = FailActivate; },
         Lines({"Error: Failed to activate OpenGL rendering context"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Each case starts from the real calls, so only one step fails at a time.
        Win32Calls = DefaultWin32Calls;
        c.breakIt(Win32Calls);
        // Starts as true, so a false result proves that create wrote it.
        bool created = true;
        EXPECT_EQ(CreateCapturingLines(false, created), c.lines);
        EXPECT_FALSE(created);
        EXPECT_EQ(FindWindowA("OpenGL", "OpenGL"), nullptr);
        EXPECT_FALSE(ClassRegistered());
        EXPECT_EQ(wglGetCurrentContext(), nullptr);
        EXPECT_TRUE(GameControlWordHolds());
    }
}

// The test registers the class itself first, so create's own RegisterClassA fails for real.
// Because create never owned the class, it leaves it registered.
TEST_F(Win32Window, AClassAlreadyTakenIsARealRegisterFailure) {
    WNDCLASSA taken{};
    taken.lpfnWndProc = DefWindowProcA;
    taken.hInstance = GetModuleHandleA(nullptr);
    taken.lpszClassName = "OpenGL";
    ASSERT_NE(RegisterClassA(&taken), 0);
    bool created = true;
    EXPECT_EQ(CreateCapturingLines(false, created),
              Lines({"Error: Failed to register the window class!"}));
    EXPECT_FALSE(created);
    EXPECT_TRUE(ClassRegistered()) << "nothing of its own to release, so nothing released";
}

// Both release steps fail, yet destroy reports each one and goes on to unregister the class.
TEST_F(Win32Window, TeardownReportsEachFailedStepAndGoesOn) {
    bool created = false;
    CreateCapturingLines(false, created);
    ASSERT_TRUE(created);
    Win32Calls.wglDeleteContext = FailRelease;
    Win32Calls.DestroyWindow = FailDestroyWindow;
    EXPECT_EQ(DestroyCapturingLines(false),
              Lines({"Error: Failed to releae rendering context", "Error: Failed to kill window"}));
    EXPECT_FALSE(ClassRegistered()) << "the class goes even after a failed step";
}

// Only DISP_CHANGE_FAILED falls back to a windowed create with a warning. DISP_CHANGE_BADMODE and
// DISP_CHANGE_SUCCESSFUL both keep the full-screen popup and print nothing.
TEST_F(Win32Window, FullScreenRequestsFallBackOnlyOnOutrightFailure) {
    Win32Calls.ChangeDisplaySettingsA = RecordModeChange;
    struct Case {
        LONG answer;
        std::string lines;
        bool popup;
    } cases[] = {
        {DISP_CHANGE_FAILED,
         Lines({"Warning: Unable to switch to fullscreen, trying windowed mode"}), false},
        {DISP_CHANGE_BADMODE, "", true},
        {DISP_CHANGE_SUCCESSFUL, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ModeRequests.clear();
        ModeFlags.clear();
        ModeAnswer = c.answer;
        int cursor = CursorCount();
        bool created = false;
        EXPECT_EQ(CreateCapturingLines(true, created), c.lines);
        ASSERT_TRUE(created);
        // Each create makes exactly one mode request, with the full-screen flag.
        ASSERT_EQ(ModeRequests.size(), 1u);
        EXPECT_EQ(ModeFlags[0], static_cast<DWORD>(CDS_FULLSCREEN));
        LONG style = GetWindowLongA(WindowHandle, GWL_STYLE);
        EXPECT_EQ((style & WS_POPUP) != 0, c.popup);
        // A full-screen window hides the cursor once, so the counter ends one lower; a fallback
        // leaves it as it was.
        EXPECT_EQ(CursorCount(), c.popup ? cursor - 1 : cursor);
        RECT client{};
        GetClientRect(WindowHandle, &client);
        EXPECT_EQ(client.right, 800);
        EXPECT_EQ(client.bottom, 600);

        // The run's own teardown passes the mode it really ended up in.
        EXPECT_EQ(DestroyCapturingLines(c.popup), "");
        // A full-screen teardown adds a second, null request, which restores the display mode, and
        // shows the cursor again.
        EXPECT_EQ(ModeRequests.size(), c.popup ? 2u : 1u);
        if (c.popup) {
            EXPECT_EQ(ModeRequests[1], nullptr);
        }
        EXPECT_EQ(CursorCount(), cursor);
    }
}

TEST_F(Win32Window, MessagesReachTheGameThroughTheQueue) {
    bool created = false;
    CreateCapturingLines(false, created);
    ASSERT_TRUE(created);
    SysMessage msg{};
    // Clears out what creating the window queued, so that each case below finds only its own
    // message.
    while (SysPeekMessage(msg)) {
        if (msg.message == WmQuit) FAIL() << "quit before any close";
        SysTranslateMessage(msg);
        SysDispatchMessage(msg);
    }

    // Each check runs after dispatch. For Escape, the first down has bit 30 clear and counts as a
    // press; the up, with bits 30 and 31 set, clears it; a down with bit 30 set (0x40010001) sets
    // Keys but not KeyPressed. A WmSize of 640 by 0 ends with height 1.
    struct Case {
        std::uint32_t message;
        WParam wParam;
        LParam lParam;
        bool (*check)();
    } cases[] = {
        {WmKeyDown, 'A', 0, [] { return Keys['A']; }},
        {WmKeyUp, 'A', 0, [] { return !Keys['A']; }},
        // Bit 30 of a key-down: the key was down already, an auto-repeat and no new press.
        {WmKeyDown, 27, 0x00010001, [] { return Keys[27] && KeyPressed[27]; }},
        {WmKeyUp, 27, static_cast<LParam>(0xC0010001u), [] { return !KeyPressed[27]; }},
        {WmKeyDown, 27, 0x40010001, [] { return Keys[27] && !KeyPressed[27]; }},
        {WmMouseMove, 0, MakeLParam(400, 300), [] { return MouseX == 400 && MouseY == 300; }},
        {WmLButtonDown, 0, MakeLParam(1, 1), [] { return MouseClick; }},
        {WmLButtonUp, 0, MakeLParam(1, 1), [] { return !MouseClick; }},
        {WmSize, 0, MakeLParam(640, 0), [] { return ScreenWidth == 640 && ScreenHeight == 1; }},
        {WmSize, 0, MakeLParam(800, 600), [] { return ScreenWidth == 800 && ScreenHeight == 600; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each message in a frame of its own: the update before it has seen what came before.
        SettleMouse();
        SettleKeys();
        ASSERT_TRUE(SysPostMessage(c.message, c.wParam, c.lParam));
        ASSERT_TRUE(TakeMessage(c.message, msg));
        // A message posted through the queue comes back addressed to the game window, with its
        // parameters unchanged.
        EXPECT_EQ(msg.window, WindowHandle);
        EXPECT_EQ(msg.wParam, c.wParam);
        EXPECT_EQ(msg.lParam, c.lParam);
        SysTranslateMessage(msg);
        SysDispatchMessage(msg);
        EXPECT_TRUE(c.check());
    }

    // The close request queues the quit message and leaves the window standing.
    ASSERT_TRUE(SysPostMessage(WmClose, 0, 0));
    ASSERT_TRUE(TakeMessage(WmClose, msg));
    SysDispatchMessage(msg);
    // The close leaves the quit message as the very next one in the queue.
    ASSERT_TRUE(SysPeekMessage(msg));
    EXPECT_EQ(msg.message, WmQuit);
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_TRUE(IsWindow(WindowHandle));

    DestroyGameWindow(false);
    // Once the window is destroyed, the post has no window to go to and fails.
    EXPECT_FALSE(SysPostMessage(WmClose, 0, 0)) << "no window, nothing to post to";
}

TEST_F(Win32Window, ScaledScreensGetTheWindowsSizeInTheirOwnPixels) {
    // The client size at each scale a display offers: 100% to 250%.
    struct Case {
        UINT dpi;
        std::int32_t width, height;
    } sizes[] = {{96, 800, 600}, {108, 900, 675}, {120, 1000, 750}, {144, 1200, 900},
                 {168, 1400, 1050}, {192, 1600, 1200}, {240, 2000, 1500}};
    for (const Case& c : sizes) {
        // The size is scaled by dpi / 96: 800 * 108 / 96 = 900, and 600 * 120 / 96 = 750.
        EXPECT_EQ(ScaleForDpi(800, c.dpi), c.width) << c.dpi;
        EXPECT_EQ(ScaleForDpi(600, c.dpi), c.height) << c.dpi;
    }

    // Moved to a monitor of another scale, the window takes the rectangle Windows suggests, and
    // the scene follows the new client size. The scales here fit the test's 1024x768 display
    // (112.5%, a custom scale, and back to 100%); a larger window would be cut to the screen.
    bool created = false;
    CreateCapturingLines(false, created);
    ASSERT_TRUE(created);
    RECT placed{};
    GetWindowRect(WindowHandle, &placed);
    const DWORD style = GetWindowLongA(WindowHandle, GWL_STYLE);
    const DWORD exStyle = GetWindowLongA(WindowHandle, GWL_EXSTYLE);
    // Goes to 108 dpi and then back to 96.
    for (const Case& c : {sizes[1], sizes[0]}) {
        SCOPED_TRACE(c.dpi);
        RECT suggested{0, 0, c.width, c.height};
        AdjustWindowRectEx(&suggested, style, FALSE, exStyle);
        // The suggested rectangle is the client size grown by the window's frame, moved 10 right
        // and 20 down from where the window stands. The position checks then prove the window took
        // the suggested rectangle rather than keeping its place.
        OffsetRect(&suggested, placed.left - suggested.left + 10, placed.top - suggested.top + 20);
        // As with the real message, lParam points to the suggested outer rectangle.
        SendMessageA(WindowHandle, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(c.dpi, c.dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        RECT client{}, outer{};
        GetClientRect(WindowHandle, &client);
        GetWindowRect(WindowHandle, &outer);
        EXPECT_EQ(client.right, c.width);
        EXPECT_EQ(client.bottom, c.height);
        EXPECT_EQ(outer.left, suggested.left);
        EXPECT_EQ(outer.top, suggested.top);
        // The scene follows the new client size, through the resize handling.
        EXPECT_EQ(ScreenWidth, c.width);
        EXPECT_EQ(ScreenHeight, c.height);
    }
}
