#pragma once

#include "../support/TestGLWindow.h"

#include <gtest/gtest.h>

#include <vector>

// A hidden window with an OpenGL 3.2 core context for tests that need the real
// driver. One per test program, kept until the program ends.
class GLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (s_context)
            return;
        const std::string error = OpenTestGLWindow(64, 64, s_window, s_context);
        ASSERT_EQ(error, "");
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
