/*
 * Writes a text report about the OpenGL implementation: identification, extensions, numeric limits
 * and compressed formats. WriteRendererInfo produces the sections in order and drains OpenGL's
 * error queue between them, since an error stays pending until read and would be charged to a
 * later query. The limits come from a table whose entries DumpGLValue queries one by one. An
 * OpenGL context has to be current.
 */
#include "graphics/opengl/RendererInfo.h"

#include "core/FormatString.h"
#include "core/Log.h"

#include <vector>

namespace Graphics::OGL {

namespace {

const char* ErrorName(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM:
        return "invalid enum";
    case GL_INVALID_VALUE:
        return "invalid value";
    case GL_INVALID_OPERATION:
        return "invalid operation";
    case GL_OUT_OF_MEMORY:
        return "out of memory";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "invalid framebuffer operation";
    default:
        return "(unknown error)";
    }
}

struct Limit {
    const char* name;
    GLenum param;
    // Number of values the query answers: 1, or 2 for a range or a pair of dimensions.
    int count;
};

// An entry may answer two values at most, the size of the buffer in DumpGLValue.
constexpr Limit limits[] = {
    {"GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS", GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 1},
    {"GL_MAX_CUBE_MAP_TEXTURE_SIZE", GL_MAX_CUBE_MAP_TEXTURE_SIZE, 1},
    {"GL_MAX_DRAW_BUFFERS", GL_MAX_DRAW_BUFFERS, 1},
    {"GL_MAX_ELEMENTS_INDICES", GL_MAX_ELEMENTS_INDICES, 1},
    {"GL_MAX_ELEMENTS_VERTICES", GL_MAX_ELEMENTS_VERTICES, 1},
    {"GL_MAX_FRAGMENT_UNIFORM_COMPONENTS", GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, 1},
    {"GL_MAX_TEXTURE_IMAGE_UNITS", GL_MAX_TEXTURE_IMAGE_UNITS, 1},
    {"GL_MAX_TEXTURE_LOD_BIAS", GL_MAX_TEXTURE_LOD_BIAS, 1},
    {"GL_MAX_TEXTURE_SIZE", GL_MAX_TEXTURE_SIZE, 1},
    {"GL_MAX_VERTEX_ATTRIBS", GL_MAX_VERTEX_ATTRIBS, 1},
    {"GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS", GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, 1},
    {"GL_MAX_VERTEX_UNIFORM_COMPONENTS", GL_MAX_VERTEX_UNIFORM_COMPONENTS, 1},
    {"GL_NUM_COMPRESSED_TEXTURE_FORMATS", GL_NUM_COMPRESSED_TEXTURE_FORMATS, 1},
    {"GL_SAMPLE_BUFFERS", GL_SAMPLE_BUFFERS, 1},
    {"GL_SAMPLES", GL_SAMPLES, 1},
    {"GL_ALIASED_LINE_WIDTH_RANGE", GL_ALIASED_LINE_WIDTH_RANGE, 2},
    {"GL_MAX_VIEWPORT_DIMS", GL_MAX_VIEWPORT_DIMS, 2},
    {"GL_SMOOTH_LINE_WIDTH_RANGE", GL_SMOOTH_LINE_WIDTH_RANGE, 2},
    {"GL_SMOOTH_POINT_SIZE_RANGE", GL_SMOOTH_POINT_SIZE_RANGE, 2},
};

} // namespace

const char* GLString(GLenum name) {
    const GLubyte* text = glGetString(name);
    // glGetString answers null on failure, and null must not reach a stream or the %s in the log
    // line.
    return text ? reinterpret_cast<const char*>(text) : "";
}

void DumpGLErrors(std::ostream& out, GLenum error) {
    // A caller that has fetched an error passes it in, as glGetError has already taken it off the
    // queue. GL_INVALID_ENUM passed in with one GL_INVALID_VALUE pending prints "errors: invalid
    // enum invalid value ".
    if (error == GL_NO_ERROR)
        error = glGetError();
    if (error == GL_NO_ERROR)
        return;
    out << "errors: ";
    // Bounded: a lost context may keep answering with an error.
    for (int i = 0; i < 64 && error != GL_NO_ERROR; i++, error = glGetError())
        out << ErrorName(error) << " ";
    out << std::endl;
}

void DumpGLValue(std::ostream& out, const char* name, GLenum param, int count) {
    GLdouble values[2] = {0.0, 0.0};
    // OpenGL converts integer and floating-point limits alike to double, so one query serves both.
    // An error pending from before would be taken for a failure of this query.
    glGetDoublev(param, values);
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) {
        out << name << " = " << values[0];
        // A viewport limit of 16384 by 16384 prints "GL_MAX_VIEWPORT_DIMS = 16384, 16384".
        if (count == 2)
            out << ", " << values[1];
        out << "\n";
        return;
    }
    // Empties the queue, so the next limit does not inherit an error; bounded in case the errors
    // never end.
    for (int i = 0; i < 64 && error != GL_NO_ERROR; i++, error = glGetError()) {
        if (error == GL_INVALID_ENUM)
            out << name << " -- not supported\n";
        else
            out << name << " -- unexpected error (" << unsigned(error) << ") retrieving value\n";
    }
}

void WriteRendererInfo(std::ostream& out) {
    const char* version = GLString(GL_VERSION);
    const char* vendor = GLString(GL_VENDOR);
    const char* renderer = GLString(GL_RENDERER);
    out << "OpenGL version " << version << ", running on " << vendor << " " << renderer << "\n";
    Log::InfoPrintf("OpenGL version %s, running on %s %s", version, vendor, renderer);

    out << "Available extensions:"
        << "\n";
    out << "Shading language version: " << GLString(GL_SHADING_LANGUAGE_VERSION) << "\n";
    // Stays 0 if the query fails, and the loop then lists nothing.
    GLint numExtensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &numExtensions);
    for (GLint i = 0; i < numExtensions; i++) {
        // Fetched by index, because a core profile rejects GL_EXTENSIONS in glGetString.
        const GLubyte* name = glGetStringi(GL_EXTENSIONS, GLuint(i));
        out << "  " << (name ? reinterpret_cast<const char*>(name) : "") << "\n";
    }

    out << "\nImplementation Limits:\n";
    // Clears errors left by earlier calls before the limits are read.
    DumpGLErrors(out, GL_NO_ERROR);
    for (const Limit& limit : limits)
        DumpGLValue(out, limit.name, limit.param, limit.count);
    DumpGLErrors(out, GL_NO_ERROR);

    out << "\nCompressed texture formats:\n";
    GLint numFormats = 0;
    glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &numFormats);
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        out << "Get NUM_COMPRESSED_TEXTURE_FORMATS failed\n";
        DumpGLErrors(out, error);
    } else {
        // A negative count becomes an empty list instead of a huge allocation.
        std::vector<GLint> formats(size_t(numFormats > 0 ? numFormats : 0));
        if (!formats.empty())
            glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
        error = glGetError();
        if (error != GL_NO_ERROR) {
            out << "Get COMPRESSED_TEXTURE_FORMATS failed\n";
            DumpGLErrors(out, error);
        } else {
            for (GLint format : formats) {
                // The step through uint32_t prevents sign extension: a GLint of -1 becomes
                // 0xffffffff, not sixteen f digits.
                FormatArgT<uint64_t> value(nullptr, uint32_t(format));
                FormatArg* args[] = {&value};
                out << FormatString("  %0{x#}\n", 1, args);
            }
        }
    }
    DumpGLErrors(out, GL_NO_ERROR);
}

} // namespace Graphics::OGL
