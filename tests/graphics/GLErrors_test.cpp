/*
 * Tests the text, log level and filtering of OpenGL error reports, and the flags and state set at
 * start-up. The first tests call plain functions and need no context. Those on GLErrorsGL use the
 * real driver in a shared hidden context, where TearDown fails on a pending error, so errors must
 * be consumed before a test ends. LogLines records what reaches the log.
 */
#include "graphics/opengl/GLErrors.h"
#include "graphics/opengl/GLStartup.h"

#include "GLTestContext.h"
#include "LogLines.h"

#include <SDL.h>

using Graphics::OGL::CheckGLErrors;
using Graphics::OGL::ContextFlags;
using Graphics::OGL::DescribeGLErrors;
using Graphics::OGL::GLDebugCallback;
using Graphics::OGL::InitGLFunctions;
using Graphics::OGL::SetFixedGLState;
using Graphics::OGL::WindowFlags;

TEST(GLErrors, DescribesEachErrorWithItsAdvice) {
    EXPECT_EQ(DescribeGLErrors("Graphics::RendererOGL::SwapBuffers", 652, {GL_OUT_OF_MEMORY, 0x0503}),
              "OpenGL error(s) during frame:\n"
              "In function Graphics::RendererOGL::SwapBuffers\n"
              "On line 652\n"
              "GL_OUT_OF_MEMORY\n"
              "Out-of-memory on graphics card.\n"
              "Recommend enabling \"Compress Textures\" in game options.\n"
              "Also try reducing City and Planet detail settings.\n"
              "Unknown error 0x0503\n");
    // The two codes without advice come last, so the search also shows that their names follow
    // each other with nothing in between.
    const std::string invalidOp =
        DescribeGLErrors("f", 1, {GL_INVALID_OPERATION, GL_INVALID_ENUM, GL_INVALID_VALUE});
    EXPECT_NE(invalidOp.find(
                  "GL_INVALID_OPERATION\nInvalid operations can occur if you are using overlay software.\n"
                  "Such as FRAPS, RivaTuner, MSI Afterburner etc.\n"
                  "Please try disabling this kind of software and testing again, thankyou.\n"
                  "GL_INVALID_ENUM\nGL_INVALID_VALUE\n"),
              std::string::npos);
}

TEST(GLErrors, DebugMessagesOfOtherTypesAreNotLogged) {
    LogLines log;
    const char* text = "buffer too small";
    // The callback is called directly, so no driver is involved. 16 is the length of the text
    // without its terminator.
    GLDebugCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_OTHER, 1, GL_DEBUG_SEVERITY_LOW, 16, text, nullptr);
    GLDebugCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_MARKER, 2, GL_DEBUG_SEVERITY_LOW, 16, text, nullptr);
    EXPECT_TRUE(log.lines.empty());
    GLDebugCallback(GL_DEBUG_SOURCE_SHADER_COMPILER, GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, 7,
                    GL_DEBUG_SEVERITY_HIGH, 16, text, nullptr);
    // 0x1234 is no known severity: the message is still logged, with nothing after "Severity: ".
    GLDebugCallback(GL_DEBUG_SOURCE_THIRD_PARTY, GL_DEBUG_TYPE_PERFORMANCE, 8, 0x1234, 16, text, nullptr);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].level, Log::Severity::Info);
    EXPECT_EQ(log.lines[0].text, "Type: Undefined Behaviour, Source: Shader Compiler, ID: 7, Severity: High, "
                                 "Message: buffer too small");
    EXPECT_EQ(log.lines[1].text,
              "Type: Performance, Source: Third Party, ID: 8, Severity: , Message: buffer too small");
}

TEST(GLStartup, ContextAndWindowFlags) {
    EXPECT_EQ(ContextFlags(true, false), SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    EXPECT_EQ(ContextFlags(true, true), SDL_GL_CONTEXT_DEBUG_FLAG); // debug replaces forward-compatible
    EXPECT_EQ(ContextFlags(false, false), 0);
    struct Case {
        bool hidden, fullscreen, resizable;
        uint32_t flags;
    };
    // Hidden takes the place of shown, and the last case expects it to drop the fullscreen flag as
    // well.
    const Case cases[] = {
        {false, false, false, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN},
        {false, true, true,
         SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_RESIZABLE},
        {true, true, false, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowFlags(c.hidden, c.fullscreen, c.resizable), c.flags);
}

using GLErrorsGL = GLTest;

TEST_F(GLErrorsGL, RepeatedFirstErrorIsLoggedQuietly) {
    LogLines log;
    CheckGLErrors("nothing pending", 1);
    EXPECT_TRUE(log.lines.empty());

    glViewport(0, 0, -1, -1); // GL_INVALID_VALUE
    CheckGLErrors("first", 10);
    // The same error from another function and line. Its level falls to Info, so it is the error
    // and not the place that counts as repeated.
    glViewport(0, 0, -1, -1);
    CheckGLErrors("again", 11);
    glEnable(0x1234); // GL_INVALID_ENUM
    CheckGLErrors("other", 12);
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0].level, Log::Severity::Warning);
    // The log cuts the trailing newline.
    EXPECT_EQ(log.lines[0].text,
              "OpenGL error(s) during frame:\nIn function first\nOn line 10\nGL_INVALID_VALUE");
    EXPECT_EQ(log.lines[1].level, Log::Severity::Info);
    EXPECT_EQ(log.lines[2].level, Log::Severity::Warning);
    EXPECT_NE(log.lines[2].text.find("GL_INVALID_ENUM"), std::string::npos);
}

TEST_F(GLErrorsGL, StartUpSetsTheDepthConventionAndFixedState) {
    LogLines log;
    InitGLFunctions(true, true);
    SetFixedGLState();
    // glGetError hands out one flag per call, so it is called until none is left; an error left
    // over from start-up would otherwise fail TearDown.
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_TRUE(log.Contains("SDL video driver used: "));
    GLint value = 0;
    // Reversed depth: clip depth runs from 0 to 1, the buffer is cleared to 0 as the far end, and
    // a fragment passes when its depth is greater. These settings only work together.
    glGetIntegerv(GL_CLIP_DEPTH_MODE, &value);
    EXPECT_EQ(value, GL_ZERO_TO_ONE);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_GREATER);
    // Starts at OpenGL's default of 1, so a query that wrote nothing would not pass for the
    // expected 0.
    GLfloat clearDepth = 1.0f;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    EXPECT_EQ(clearDepth, 0.0f);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS));
    EXPECT_TRUE(glIsEnabled(GL_PROGRAM_POINT_SIZE));
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    // Leave the shared context as the other tests expect it.
    glDepthFunc(GL_LESS);
    glClearDepth(1.0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_ONE, GL_ZERO);
    // Without the extension GL_DEBUG_OUTPUT is an invalid enum, and disabling it would leave an
    // error for TearDown to find.
    if (glewIsSupported("GL_KHR_debug"))
        glDisable(GL_DEBUG_OUTPUT);
}
