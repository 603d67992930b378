#pragma once

#include <GL/glew.h>

#include <ostream>

namespace Graphics::OGL {

// glGetString's answer for name (GL_VENDOR, GL_VERSION, ...), or "" when it
// answers nothing.
const char* GLString(GLenum name);

// The report of the OpenGL implementation written to "opengl.txt": version,
// vendor and device, extensions, implementation limits and compressed texture
// formats. The identification line also goes to the log.
void WriteRendererInfo(std::ostream& out);

// One limit line, "NAME = value[, value]", or "NAME -- not supported" when
// the implementation does not know the limit.
void DumpGLValue(std::ostream& out, const char* name, GLenum param, int count);

// "errors: " and the names of the given error and every further pending one;
// with 0, only when an error is pending.
void DumpGLErrors(std::ostream& out, GLenum error);

} // namespace Graphics::OGL
