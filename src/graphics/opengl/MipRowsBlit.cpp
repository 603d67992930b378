/*
 * Draws part of one mip level by blitting from the level above within the same texture. Fill
 * attaches the two levels to temporary framebuffers, whose guard object saves the GL state on
 * construction and puts it back on leaving the scope.
 */
#include "graphics/opengl/MipRowsBlit.h"

#include <GL/glew.h>

namespace Graphics::OGL::MipRowsBlit {

namespace {
// Two framebuffers of its own for one blit; the bindings and the scissor
// test the renderer's state cache set are put back afterwards.
class BlitFramebuffers {
public:
    BlitFramebuffers() {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
        m_scissor = glIsEnabled(GL_SCISSOR_TEST);
        glGenFramebuffers(2, m_framebuffers);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffers[0]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffers[1]);
        // A blit is clipped by the scissor box, which would leave part of the band unwritten.
        if (m_scissor)
            glDisable(GL_SCISSOR_TEST);
    }
    ~BlitFramebuffers() {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(m_read));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m_draw));
        glDeleteFramebuffers(2, m_framebuffers);
        if (m_scissor)
            glEnable(GL_SCISSOR_TEST);
    }
    // A copy would restore the state and delete the framebuffers a second time.
    BlitFramebuffers(const BlitFramebuffers&) = delete;
    BlitFramebuffers& operator=(const BlitFramebuffers&) = delete;

private:
    GLint m_read = 0;
    GLint m_draw = 0;
    GLboolean m_scissor = GL_FALSE;
    GLuint m_framebuffers[2] = {};
};
} // namespace

void Fill(uint32_t imageTarget, uint32_t texture, uint32_t level, Level above, Level below, uint32_t firstRow,
          uint32_t rows) {
    // Level 0 has no level above to read from.
    if (level == 0 || rows == 0)
        return;
    const BlitFramebuffers framebuffers;
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, imageTarget, texture, GLint(level - 1));
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, imageTarget, texture, GLint(level));
    // A side that stays one texel long maps its one row onto itself.
    const uint32_t scale = above.height > below.height ? 2 : 1;
    // Covers the full width and only the rows asked for. Going from 8 x 8 to 4 x 4 with firstRow 1
    // and rows 2, source rows 2 to 6 shrink into rows 1 to 3, the ends being exclusive.
    glBlitFramebuffer(0, GLint(firstRow * scale), GLint(above.width), GLint((firstRow + rows) * scale), 0,
                      GLint(firstRow), GLint(below.width), GLint(firstRow + rows), GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, imageTarget, 0, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, imageTarget, 0, 0);
}

} // namespace Graphics::OGL::MipRowsBlit
