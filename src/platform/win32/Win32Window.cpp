// The game window on Win32: class, window, device context, pixel format and WGL context.
#include "platform/win32/Win32Window.h"

#include "platform/Console.h"
#include "platform/OpenGLFuncs.h"
#include "platform/Sys.h"

HWND WindowHandle = nullptr;
HDC DeviceContext = nullptr;
HGLRC RenderingContext = nullptr;

const WindowCalls DefaultWin32Calls = {
    ::RegisterClassA,    ::ChangeDisplaySettingsA,
    ::CreateWindowExA,   ::GetDC,
    ::ChoosePixelFormat, ::SetPixelFormat,
    ::wglCreateContext,  ::wglMakeCurrent,
    ::wglDeleteContext,  ::ReleaseDC,
    ::DestroyWindow,     ::UnregisterClassA,
};
WindowCalls Win32Calls = DefaultWin32Calls;

static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);
static_assert(sizeof(DEVMODEA) == 156);

namespace {
const char* const ClassName = "OpenGL";

constexpr DWORD WindowedStyle = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD WindowedExStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
constexpr DWORD FullScreenStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD FullScreenExStyle = WS_EX_APPWINDOW;
static_assert(WindowedStyle == 0x06CF0000 && WindowedExStyle == 0x00040100);
static_assert(FullScreenStyle == 0x86000000 && FullScreenExStyle == 0x00040000);
static_assert((CS_HREDRAW | CS_VREDRAW | CS_OWNDC) == 0x23);

// WindowProc has the game's own types; the system calls this one with its own.
SysWndProc GameWindowProc = nullptr;

// Sent to a per-monitor-aware window moved to a monitor of another scale (or when the scale
// changes), with the new DPI and the window rectangle Windows suggests for it.
constexpr UINT DpiChangedMessage = 0x02E0;

LRESULT CALLBACK WindowProcTrampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == DpiChangedMessage) {
        // Taking the suggested rectangle keeps the window's size on the screen; the size message
        // that follows reaches ResizeScene.
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested.left, suggested.top,
                     suggested.right - suggested.left, suggested.bottom - suggested.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    return GameWindowProc(window, message, wParam, lParam);
}

// The DPI calls of Windows 10 (1607 and later). Windows 7 and 8 lack them, so they are looked up
// by name and the exe imports nothing beyond the system DLLs it always did.
using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

template <typename Call> Call User32Call(const char* name) {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    FARPROC found = user32 != nullptr ? GetProcAddress(user32, name) : nullptr;
    // Through the one pointer type every function pointer converts to without a warning.
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(found));
}

// The outer size of a window whose client area is width x height at 96 DPI, scaled to dpi, for
// the frame as drawn at that DPI.
SIZE OuterSize(std::int32_t width, std::int32_t height, DWORD style, DWORD exStyle, UINT dpi) {
    static const auto adjustForDpi = User32Call<AdjustWindowRectExForDpiCall>(
        "AdjustWindowRectExForDpi");
    RECT outer{0, 0, ScaleForDpi(width, dpi), ScaleForDpi(height, dpi)};
    if (adjustForDpi == nullptr || !adjustForDpi(&outer, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

// Restores the run's control word when a platform call has changed it (some GL drivers do),
// on every way out of CreateGameWindow.
struct ControlWordGuard {
    ~ControlWordGuard() {
        if (!GameControlWordHolds()) SetGameControlWord();
    }
};

PIXELFORMATDESCRIPTOR PixelFormatRequest(std::int32_t bitsPerPixel) {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = static_cast<BYTE>(bitsPerPixel & 0xFF);
    pfd.cDepthBits = 16;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

// Every step after the class cleans up the same way: the whole chain goes, then the step's line.
bool Fail(bool fullScreen, const char* line) {
    DestroyGameWindow(fullScreen);
    ConsoleLine(line);
    return false;
}
} // namespace

UINT WindowDpi(HWND window) {
    static const auto getDpiForWindow = User32Call<GetDpiForWindowCall>("GetDpiForWindow");
    if (window != nullptr && getDpiForWindow != nullptr) {
        if (UINT dpi = getDpiForWindow(window); dpi != 0) return dpi;
    }
    int dpi = 0;
    if (HDC screen = GetDC(nullptr); screen != nullptr) {
        dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? static_cast<UINT>(dpi) : DefaultDpi;
}

std::int32_t ScaleForDpi(std::int32_t length, UINT dpi) {
    return MulDiv(length, static_cast<int>(dpi), DefaultDpi);
}

bool CreateGameWindow(std::int32_t width, std::int32_t height, bool fullScreen,
                      std::int32_t bitsPerPixel, SysWndProc windowProc) {
    ControlWordGuard keepControlWord;
    HINSTANCE instance = GetModuleHandleA(nullptr);

    GameWindowProc = windowProc;
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = WindowProcTrampoline;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = ClassName;
    if (Win32Calls.RegisterClassA(&windowClass) == 0) {
        ConsoleLine("Error: Failed to register the window class!");
        return false;
    }

    if (fullScreen) {
        DEVMODEA mode{};
        mode.dmSize = sizeof mode;
        mode.dmPelsWidth = static_cast<DWORD>(width);
        mode.dmPelsHeight = static_cast<DWORD>(height);
        mode.dmBitsPerPel = static_cast<DWORD>(bitsPerPixel);
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        // Only an outright failure falls back; the other refusals still get the pop-up window.
        if (Win32Calls.ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_FAILED) {
            ConsoleLine("Warning: Unable to switch to fullscreen, trying windowed mode");
            fullScreen = false;
        }
    }

    DWORD style = fullScreen ? FullScreenStyle : WindowedStyle;
    DWORD exStyle = fullScreen ? FullScreenExStyle : WindowedExStyle;
    if (fullScreen) ShowCursor(FALSE);

    // A window keeps its size on a scaled screen: the client area is the requested size times
    // the scale, in the screen's own pixels (at 96 DPI, or where the system scales the window
    // for us, exactly the requested size). Full screen keeps it: its size is a display mode's.
    UINT dpi = fullScreen ? DefaultDpi : WindowDpi(nullptr);
    SIZE outer = OuterSize(width, height, style, exStyle, dpi);

    WindowHandle = Win32Calls.CreateWindowExA(exStyle, ClassName, ClassName, style, 0, 0, outer.cx,
                                              outer.cy, nullptr, nullptr, instance, nullptr);
    if (WindowHandle == nullptr) return Fail(fullScreen, "Error: Failed to create window!");
    // The monitor the window opened on may be scaled otherwise than the screen as a whole.
    if (UINT opened = fullScreen ? dpi : WindowDpi(WindowHandle); opened != dpi) {
        dpi = opened;
        outer = OuterSize(width, height, style, exStyle, dpi);
        SetWindowPos(WindowHandle, nullptr, 0, 0, outer.cx, outer.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    DeviceContext = Win32Calls.GetDC(WindowHandle);
    if (DeviceContext == nullptr) return Fail(fullScreen, "Error: Failed to get a device context!");

    PIXELFORMATDESCRIPTOR request = PixelFormatRequest(bitsPerPixel);
    int format = Win32Calls.ChoosePixelFormat(DeviceContext, &request);
    if (format == 0) return Fail(fullScreen, "Error: Failed to find a suitable pixel format");
    if (!Win32Calls.SetPixelFormat(DeviceContext, format, &request))
        return Fail(fullScreen, "Error: Failed to set the pixel format");

    RenderingContext = Win32Calls.wglCreateContext(DeviceContext);
    if (RenderingContext == nullptr)
        return Fail(fullScreen, "Error: Failed to create an OpenGL rendering context");
    if (!Win32Calls.wglMakeCurrent(DeviceContext, RenderingContext))
        return Fail(fullScreen, "Error: Failed to activate OpenGL rendering context");

    ShowWindow(WindowHandle, SW_SHOW);
    SetForegroundWindow(WindowHandle);
    SetFocus(WindowHandle);
    // A scaled window may not fit the screen, which then cuts it down: the scene takes the client
    // area it got. Unscaled, the requested size as always.
    RECT client{0, 0, width, height};
    if (dpi != DefaultDpi && !GetClientRect(WindowHandle, &client))
        client = {0, 0, ScaleForDpi(width, dpi), ScaleForDpi(height, dpi)};
    ResizeScene(client.right, client.bottom);
    return true;
}

void DestroyGameWindow(bool fullScreen) {
    if (fullScreen) {
        Win32Calls.ChangeDisplaySettingsA(nullptr, 0);
        ShowCursor(TRUE);
    }
    // With no context current there is nothing to free; some systems refuse the call then
    // (a null device context and no context), which is no failure of ours.
    if (wglGetCurrentContext() != nullptr && !Win32Calls.wglMakeCurrent(DeviceContext, nullptr))
        ConsoleLine("Error: Failed to free device context");
    // No context counts as a failed delete, but a null handle is never passed to the driver.
    if (RenderingContext == nullptr || !Win32Calls.wglDeleteContext(RenderingContext))
        ConsoleLine("Error: Failed to releae rendering context");
    RenderingContext = nullptr;
    if (DeviceContext != nullptr && Win32Calls.ReleaseDC(WindowHandle, DeviceContext) == 0)
        ConsoleLine("Error: Failed to release device context");
    DeviceContext = nullptr;
    if (WindowHandle != nullptr && !Win32Calls.DestroyWindow(WindowHandle))
        ConsoleLine("Error: Failed to kill window");
    WindowHandle = nullptr;
    if (!Win32Calls.UnregisterClassA(ClassName, GetModuleHandleA(nullptr)))
        ConsoleLine("Error: Failed to unregister window class!");
}

void SysSwapBuffers() {
    SwapBuffers(DeviceContext);
}
