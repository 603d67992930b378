#pragma once

#include <GL/glew.h>

namespace Graphics::OGL {

// One uniform location of a program with a setter per push-constant type; a
// location of -1 (the program has no such uniform) sends nothing.
struct Uniform {
    GLint location = -1;

    void Set(int value) const {
        if (location != -1)
            glUniform1i(location, value);
    }
    void Set(float value) const {
        if (location != -1)
            glUniform1f(location, value);
    }
    void Set3(const float* xyz) const {
        if (location != -1)
            glUniform3f(location, xyz[0], xyz[1], xyz[2]);
    }
    void Set4(const float* xyzw) const {
        if (location != -1)
            glUniform4f(location, xyzw[0], xyzw[1], xyzw[2], xyzw[3]);
    }
    void SetMatrix3(const float* columns) const {
        if (location != -1)
            glUniformMatrix3fv(location, 1, GL_FALSE, columns);
    }
    void SetMatrix4(const float* columns) const {
        if (location != -1)
            glUniformMatrix4fv(location, 1, GL_FALSE, columns);
    }
};

} // namespace Graphics::OGL
