/*
 * Brings up OpenGL through SDL and GLEW in stages. The context attributes and window flags are
 * requests that SDL reads when the window and context are created, so they come first. With a
 * context current, InitGLFunctions loads the entry points, checks the required features and sets
 * the depth mapping, and SetFixedGLState then sets the state that depends on that mapping.
 */
#include "graphics/opengl/GLStartup.h"

#include "core/Log.h"
#include "graphics/opengl/GLErrors.h"

#include <GL/glew.h>
#include <SDL.h>

#include <cstring>

namespace Graphics::OGL {

// Debug wins: with both arguments true only the debug flag is returned.
int32_t ContextFlags(bool forwardCompatible, bool debug) {
    if (debug)
        return SDL_GL_CONTEXT_DEBUG_FLAG;
    return forwardCompatible ? SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG : 0;
}

void SetContextAttributes(bool forwardCompatible, bool debug) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, ContextFlags(forwardCompatible, debug));
    // SDL treats these sizes as minimums, so zero asks for no depth, stencil or multisampling, and
    // nothing may rely on the window having them.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
}

uint32_t WindowFlags(bool hidden, bool fullscreen, bool resizable) {
    uint32_t flags = SDL_WINDOW_OPENGL | (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    // A hidden window is not made fullscreen: hidden, fullscreen and resizable together give the
    // OpenGL, hidden and resizable flags.
    if (!hidden && fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN;
    if (resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    return flags;
}

// Needs a current context, since SDL applies the interval to it. With vsync on it tries adaptive
// sync (-1), then plain sync (1); if both fail, that is only logged and startup goes on.
void SetSwapInterval(bool vsync) {
    if (!vsync) {
        SDL_GL_SetSwapInterval(0);
        return;
    }
    if (SDL_GL_SetSwapInterval(-1) != 0) {
        Log::Info("Adaptive vsync is not supported ({}); using plain vsync", SDL_GetError());
        if (SDL_GL_SetSwapInterval(1) != 0)
            Log::Info("Vsync is not supported: {}", SDL_GetError());
    }
}

void InitGLFunctions(bool enableDebugMessages, bool gl3ForwardCompatible) {
    // Must be set before glewInit: it makes GLEW load entry points even where the driver's
    // extension list, as GLEW reads it, does not name them, which can happen on core profiles.
    glewExperimental = GL_TRUE;
    Log::Info("SDL video driver used: {}", SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "");

    const GLenum glewResult = glewInit();
    // GLEW built for GLX reports "no GLX display" (4) on EGL displays although
    // every entry point loads; only other failures are fatal.
    if (glewResult != GLEW_OK && glewResult != 4)
        Log::FatalPrintf("GLEW initialisation failed: %s",
                         reinterpret_cast<const char*>(glewGetErrorString(glewResult)));
    // glewInit can itself raise an error on a core context; it is discarded here so that a later
    // check does not blame it on another operation.
    glGetError();

    if (enableDebugMessages) {
        if (glewIsSupported("GL_KHR_debug")) {
            glEnable(GL_DEBUG_OUTPUT);
            // Synchronous output runs the callback on the calling thread before the OpenGL call
            // returns, so a breakpoint in it shows the call responsible.
            glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
            glDebugMessageCallback(GLDebugCallback, nullptr);
        } else {
            Log::Info("GL_KHR_debug is not supported; GLDebug will not work\n");
        }
    }

    if (!glewIsSupported("GL_VERSION_3_2"))
        Log::Fatal(
            "Corvane can not run on your graphics card as it does not appear to support OpenGL 3.2\n"
            "Please check to see if your GPU driver vendor has an updated driver - or that drivers are "
            "installed correctly.");

    // When S3TC is not advertised, general compression support plus at least one listed compressed
    // format is accepted instead. numFormats starts at zero, so a query that writes nothing counts
    // as no formats.
    if (!glewIsSupported("GL_EXT_texture_compression_s3tc")) {
        if (!glewIsSupported("GL_ARB_texture_compression"))
            Log::Fatal(
                "OpenGL extension GL_EXT_texture_compression_s3tc not supported.\n"
                "Corvane can not run on your graphics card as it does not support compressed (DXTn/S3TC) "
                "format textures.");
        GLint numFormats = 0;
        glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &numFormats);
        if (numFormats == 0)
            Log::Fatal(
                "GL_NUM_COMPRESSED_TEXTURE_FORMATS is zero.\n"
                "Corvane can not run on your graphics card as it does not support compressed (DXTn/S3TC) "
                "format textures.");
    }

    if (!glewIsSupported("GL_ARB_vertex_attrib_binding"))
        Log::Fatal(
            "OpenGL extension GL_ARB_vertex_attrib_binding not supported.\n"
            "Corvane can not run on your graphics card as it does not support vertex attribute bindings.\n"
            "Please check to see if your GPU driver vendor has an updated driver - or that drivers are "
            "installed correctly.");

    // Either way normalized depth 0..1 reaches the depth buffer unchanged, as
    // the reversed-depth projections need.
    if (glewIsSupported("GL_ARB_clip_control")) {
        glDepthRange(0.0, 1.0);
        // GL_LOWER_LEFT is the default origin, so only the depth convention changes and triangle
        // winding keeps its meaning.
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    } else if (glewIsSupported("GL_NV_depth_buffer_float")) {
        // Without clip control, OpenGL maps depth z to z * (far - near) / 2 + (far + near) / 2. A
        // range of -1 to 1 makes that z itself, so 0.25 stays 0.25, where the default range of 0
        // to 1 would give 0.625. The plain glDepthRange clamps its arguments to 0..1, hence the NV
        // call.
        glDepthRangedNV(-1.0, 1.0);
    } else {
        Log::Fatal(
            "Corvane requires the GL_ARB_clip_control or GL_NV_depth_buffer_float OpenGL extensions.\n"
            "These extensions are not supported by your graphics card or graphics driver version.\n"
            "Please check to see if your GPU driver vendor has an updated driver - or that drivers are "
            "installed correctly.");
    }

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // The advice is to switch forward compatibility off, so it is given only when that is on.
    if (gl3ForwardCompatible && version && std::strstr(version, "9.17.10.4229"))
        Log::WarningPrintf("Driver needs GL3ForwardCompatible=0 in config.ini to display billboards (stars, "
                           "navlights etc.)");
}

void SetFixedGLState() {
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    // Depth is reversed, so nearer means larger. Against a buffer cleared to 0.0, a fragment at
    // 0.3 passes, one at 0.2 behind it is then rejected and one at 0.7 covers it. The comparison
    // and the clear value belong together: clearing to 1.0 with GL_GREATER would reject
    // everything.
    glDepthFunc(GL_GREATER);
    glClearDepth(0.0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Lets the vertex shader set the point size through gl_PointSize; otherwise the size from
    // glPointSize applies.
    glEnable(GL_PROGRAM_POINT_SIZE);
    // Not every core profile knows the compression hint; the error it may
    // raise is drained by the caller's error check.
    glHint(GL_TEXTURE_COMPRESSION_HINT, GL_NICEST);
    glHint(GL_FRAGMENT_SHADER_DERIVATIVE_HINT, GL_NICEST);
}

} // namespace Graphics::OGL
