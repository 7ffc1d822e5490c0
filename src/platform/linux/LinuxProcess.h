// LinuxProcess.h - the close signals, as both Linux window systems' message loops take them.
#pragma once

// Called by X11PeekMessage and WaylandPeekMessage: true once for every SIGTERM, SIGINT or SIGHUP
// since the last call; the loop turns it into WmClose.
bool TakeCloseSignal();
