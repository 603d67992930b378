/*
 * Turns OpenGL's two ways of reporting trouble into log lines. CheckGLErrors polls the error flags
 * after an operation, gathers them with DrainGLErrors, words them with DescribeGLErrors and picks
 * the log level by comparing with the previous report, the only state kept between calls.
 * GLDebugCallback is called by the driver instead, and uses the name helpers to label what it is
 * given.
 */
#include "graphics/opengl/GLErrors.h"

#include "core/FormatString.h"
#include "core/Log.h"

#include <atomic>

namespace Graphics::OGL {

namespace {

// The first error of the previous report.
std::atomic<GLenum> s_previousError{GL_NO_ERROR};

// Unknown values give an empty string and not null, since the result is printed through %s; the
// two helpers below do the same.
const char* DebugSourceName(GLenum source) {
    switch (source) {
    case GL_DEBUG_SOURCE_API:
        return "API";
    case GL_DEBUG_SOURCE_WINDOW_SYSTEM:
        return "Window System";
    case GL_DEBUG_SOURCE_SHADER_COMPILER:
        return "Shader Compiler";
    case GL_DEBUG_SOURCE_THIRD_PARTY:
        return "Third Party";
    case GL_DEBUG_SOURCE_APPLICATION:
        return "Application";
    case GL_DEBUG_SOURCE_OTHER:
        return "Other";
    default:
        return "";
    }
}

// Names just the types that GLDebugCallback lets through; a type added to its filter needs a name
// here.
const char* DebugTypeName(GLenum type) {
    switch (type) {
    case GL_DEBUG_TYPE_ERROR:
        return "Error";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR:
        return "Deprecated Behaviour";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR:
        return "Undefined Behaviour";
    case GL_DEBUG_TYPE_PORTABILITY:
        return "Portability";
    case GL_DEBUG_TYPE_PERFORMANCE:
        return "Performance";
    default:
        return "";
    }
}

const char* DebugSeverityName(GLenum severity) {
    switch (severity) {
    case GL_DEBUG_SEVERITY_HIGH:
        return "High";
    case GL_DEBUG_SEVERITY_MEDIUM:
        return "Medium";
    case GL_DEBUG_SEVERITY_LOW:
        return "Low";
    default:
        return "";
    }
}

} // namespace

// Each glGetError call returns one recorded flag and clears it, so the loop goes on until
// GL_NO_ERROR; a flag left behind would be blamed on a later operation.
std::vector<GLenum> DrainGLErrors() {
    std::vector<GLenum> errors;
    for (GLenum error = glGetError(); error != GL_NO_ERROR && errors.size() < 64; error = glGetError())
        errors.push_back(error);
    return errors;
}

std::string DescribeGLErrors(const char* function, int line, const std::vector<GLenum>& errors) {
    std::string text = "OpenGL error(s) during frame:\n";
    text += "In function ";
    text += function;
    text += "\nOn line ";
    text += std::to_string(line);
    text += "\n";
    for (GLenum error : errors) {
        switch (error) {
        case GL_INVALID_ENUM:
            text += "GL_INVALID_ENUM\n";
            break;
        case GL_INVALID_VALUE:
            text += "GL_INVALID_VALUE\n";
            break;
        case GL_INVALID_OPERATION:
            text += "GL_INVALID_OPERATION\n";
            text += "Invalid operations can occur if you are using overlay software.\n";
            text += "Such as FRAPS, RivaTuner, MSI Afterburner etc.\n";
            text += "Please try disabling this kind of software and testing again, thankyou.\n";
            break;
        case GL_OUT_OF_MEMORY:
            text += "GL_OUT_OF_MEMORY\n";
            text += "Out-of-memory on graphics card.\n";
            text += "Recommend enabling \"Compress Textures\" in game options.\n";
            text += "Also try reducing City and Planet detail settings.\n";
            break;
        // Any code without a case of its own, such as GL_INVALID_FRAMEBUFFER_OPERATION, is
        // reported by its number.
        default: {
            FormatArgT<uint64_t> code(nullptr, error);
            FormatArg* args[] = {&code};
            text += FormatString("Unknown error 0x0%0{x}", 1, args);
            text += "\n";
            break;
        }
        }
    }
    return text;
}

void CheckGLErrors(const char* function, int line) {
    // Runs after every command: the common case allocates nothing.
    const GLenum first = glGetError();
    // A check that finds nothing leaves s_previousError alone, so the same error returning after a
    // quiet spell still counts as a repeat.
    if (first == GL_NO_ERROR)
        return;
    std::vector<GLenum> errors = DrainGLErrors();
    // The first error was already taken from OpenGL by the test above, so it is put back in front
    // to keep the order.
    errors.insert(errors.begin(), first);
    // Only first errors are compared. Reports starting with A, A, B, A log at Warning, Info,
    // Warning, Warning. The initial GL_NO_ERROR can never equal a reported error, so the first
    // report warns.
    const GLenum previous = s_previousError.exchange(errors.front());
    const std::string text = DescribeGLErrors(function, line, errors);
    if (errors.front() == previous)
        Log::Info("{}", text);
    else
        Log::Warning("{}", text);
}

void GLAPIENTRY GLDebugCallback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                const GLchar* message, const void* userParam) {
    // Other messages, markers and groups are not logged.
    switch (type) {
    case GL_DEBUG_TYPE_ERROR:
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR:
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR:
    case GL_DEBUG_TYPE_PORTABILITY:
    case GL_DEBUG_TYPE_PERFORMANCE:
        break;
    default:
        return;
    }
    // The message is printed as a null-terminated string, so `length` is not needed.
    Log::InfoPrintf("Type: %s, Source: %s, ID: %u, Severity: %s, Message: %s\n", DebugTypeName(type),
                    DebugSourceName(source), unsigned(id), DebugSeverityName(severity),
                    message ? message : "");
}

} // namespace Graphics::OGL
