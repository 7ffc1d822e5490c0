// WebGL.h - what the browser's GL emulation lacks: display lists, normals given once per face
// inside glBegin/glEnd, a quiet glShadeModel, and a context that comes back after the browser
// took it away.
//
// Included by platform/GL.h in the browser build only, whose CMake names it there
// (QUORVIN_GL_ROUTES). The calls a list can hold are routed here, so that between glNewList and
// glEndList they are recorded instead of drawn; outside a list they go straight on to GL. The
// textures' uploads and the state the game sets once pass through here too and are kept, to be
// made again in a restored context (WebRemakeGL) as the next frame's glClear starts it.
#pragma once

#include <GL/gl.h>

void WebBegin(GLenum mode);
void WebEnd();
void WebTexCoord2f(GLfloat s, GLfloat t);
void WebVertex2i(GLint x, GLint y);
void WebTranslated(GLdouble x, GLdouble y, GLdouble z);
void WebNormal3f(GLfloat x, GLfloat y, GLfloat z);
void WebShadeModel(GLenum mode);

void WebClear(GLbitfield mask);
void WebBindTexture(GLenum target, GLuint texture);
void WebTexParameterf(GLenum target, GLenum name, GLfloat value);
void WebTexParameteri(GLenum target, GLenum name, GLint value);
void WebTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                   GLint border, GLenum format, GLenum type, const GLvoid* pixels);
void WebPixelStorei(GLenum name, GLint value);
void WebClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void WebClearDepth(GLclampd depth);
void WebDepthFunc(GLenum func);
void WebBlendFunc(GLenum source, GLenum destination);
void WebViewport(GLint x, GLint y, GLsizei width, GLsizei height);

#define glBegin WebBegin
#define glEnd WebEnd
#define glTexCoord2f WebTexCoord2f
#define glVertex2i WebVertex2i
#define glTranslated WebTranslated
#define glNormal3f WebNormal3f
#define glShadeModel WebShadeModel
#define glClear WebClear
#define glBindTexture WebBindTexture
#define glTexParameterf WebTexParameterf
#define glTexParameteri WebTexParameteri
#define glTexImage2D WebTexImage2D
#define glPixelStorei WebPixelStorei
#define glClearColor WebClearColor
#define glClearDepth WebClearDepth
#define glDepthFunc WebDepthFunc
#define glBlendFunc WebBlendFunc
#define glViewport WebViewport
