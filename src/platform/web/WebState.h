// WebState.h - the game window's record, shared by the browser backend's units only.
#pragma once

#include "platform/Sys.h"

struct WebWindowRecord {
    bool Open = false;        // between creation and teardown: the canvas is ours
    SysWndProc Proc = nullptr;
    int ClientWidth = 0;      // the drawing buffer's size last reported with WmSize
    int ClientHeight = 0;
    unsigned Frames = 0;      // frames shown: a key typed on the page waits for the next
};

extern WebWindowRecord GameWindow;

// The SysWindow that messages of the game window carry.
inline SysWindow GameWindowId() {
    return &GameWindow;
}

// Sends a message to the window procedure at once, as SendMessage does; 0 without a window.
LResult SendToWindow(std::uint32_t message, WParam wParam, LParam lParam);

// Listens to the page's events for the window, and stops listening.
void InstallEventHandlers();
void RemoveEventHandlers();

// Gives the canvas a drawing buffer of the size it is shown at, in device pixels; true when
// that changed the size. width and height are the new size.
bool FitDrawingBuffer(int& width, int& height);

// Lets the page run before the start goes on: each step of a start is a task of its own, and a
// phone's page answers a tap meanwhile.
void YieldToPage();

// Makes the game's textures, the emulation's objects and the state the game set again in the
// WebGL context the browser gave back (WebGL.cpp keeps what that takes).
void WebRemakeGL();
// Calls WebRemakeGL once the browser gave the context back; a frame's glClear asks, before
// anything is drawn and with every capability off.
void RemakeIfRestored();

// Appends bytes written to standard output; each whole line goes to the browser's console.
void ConsoleWrite(const void* bytes, std::size_t size);
// The one-line note under the canvas.
void ShowStatus(const char* text);

// Writes daFontMask.tga into the game's folder from daFont.tga, whose negative it is.
void MakeFontMask();

// The table's name in the game's folder.
inline constexpr const char* TableFileName = "highScores.dat";
