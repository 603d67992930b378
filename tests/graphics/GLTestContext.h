#pragma once

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

// A hidden SDL window with an OpenGL 3.2 core context for tests that need the
// real driver (Mesa under Xvfb in the test run). One per test program, kept
// until the program ends: Mesa's allocations then stay reachable.
class GLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (s_context)
            return;
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
        s_window = SDL_CreateWindow("test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(s_window, nullptr) << SDL_GetError();
        s_context = SDL_GL_CreateContext(s_window);
        ASSERT_NE(s_context, nullptr) << SDL_GetError();
        glewExperimental = GL_TRUE;
        // Without GLX (EGL displays) GLEW reports 4 although every entry point loads.
        const GLenum result = glewInit();
        ASSERT_TRUE(result == GLEW_OK || result == 4) << glewGetErrorString(result);
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    void SetUp() override { ASSERT_NE(s_context, nullptr); }
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

    template <typename T>
    static std::vector<T> ReadBuffer(GLenum target, GLuint buffer, size_t count, size_t offset = 0) {
        std::vector<T> out(count);
        glBindBuffer(target, buffer);
        glGetBufferSubData(target, offset, count * sizeof(T), out.data());
        glBindBuffer(target, 0);
        return out;
    }

    static GLint BufferSize(GLenum target, GLuint buffer) {
        GLint size = 0;
        glBindBuffer(target, buffer);
        glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
        glBindBuffer(target, 0);
        return size;
    }

    static inline SDL_Window* s_window = nullptr;
    static inline SDL_GLContext s_context = nullptr;
};
