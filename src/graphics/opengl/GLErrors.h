#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Graphics::OGL {

// Drains the pending OpenGL errors and logs them with the operation that
// raised them: at Warning when the first error differs from the first error
// of the previous report, else at Info, so that a driver repeating one error
// warns once and then logs quietly.
void CheckGLErrors(const char* function, int line);

// The text CheckGLErrors logs for a list of errors, advice lines included.
std::string DescribeGLErrors(const char* function, int line, const std::vector<GLenum>& errors);

// Reads the pending errors, at most 64 of them (a lost context may keep
// answering with an error).
std::vector<GLenum> DrainGLErrors();

// The GL_KHR_debug message callback: logs errors, deprecated and undefined
// behaviour, portability and performance messages at Info.
void GLAPIENTRY GLDebugCallback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                const GLchar* message, const void* userParam);

} // namespace Graphics::OGL
