// GL.h - the OpenGL 1.1 header, without dragging the Windows headers into the game.
#pragma once

#if defined(_WIN32)
#ifndef APIENTRY
#define APIENTRY __stdcall
#endif
#ifndef WINGDIAPI
#define WINGDIAPI __declspec(dllimport)
#endif
#endif
#include <GL/gl.h>
// A backend whose GL lacks calls the game makes routes them through a header of its own, which
// its build names here: the browser's (web/WebGL.h) keeps the display lists.
#if defined(QUORVIN_GL_ROUTES)
#include QUORVIN_GL_ROUTES
#endif
