/*
 * Checks the text written about the OpenGL driver: a report of version, extensions, limits and
 * compressed formats, and the two smaller writers for single limits and pending errors. Expected
 * values are queried from the same context during the test, so the checks adapt to the driver in
 * use. The error checks depend on order, since reading an OpenGL error also clears it.
 */
#include "graphics/opengl/RendererInfo.h"

#include "GLTestContext.h"
#include "LogLines.h"

#include <sstream>

using Graphics::OGL::DumpGLErrors;
using Graphics::OGL::DumpGLValue;
using Graphics::OGL::WriteRendererInfo;

using RendererInfoGL = GLTest;

TEST_F(RendererInfoGL, ReportHasEverySectionAndEveryFormat) {
    LogLines log;
    std::ostringstream out;
    WriteRendererInfo(out);
    const std::string report = out.str();

    const std::string first = report.substr(0, report.find('\n'));
    EXPECT_EQ(first, std::string("OpenGL version ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
                         ", running on " + reinterpret_cast<const char*>(glGetString(GL_VENDOR)) + " " +
                         reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_TRUE(log.Contains(first));
    EXPECT_NE(report.find("\nAvailable extensions:\nShading language version: "), std::string::npos);
    EXPECT_NE(report.find("\n  GL_ARB_vertex_attrib_binding\n"), std::string::npos);

    // This limit has two values, width and height, and the report joins them with a comma on one
    // line.
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    EXPECT_NE(report.find("\nImplementation Limits:\n"), std::string::npos);
    EXPECT_NE(report.find("GL_MAX_VIEWPORT_DIMS = " + std::to_string(dims[0]) + ", " +
                          std::to_string(dims[1]) + "\n"),
              std::string::npos);

    GLint numFormats = 0;
    glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &numFormats);
    const std::string heading = "\nCompressed texture formats:\n";
    const size_t section = report.find(heading);
    ASSERT_NE(section, std::string::npos);
    std::istringstream formats(report.substr(section + heading.size()));
    int listed = 0;
    // Counts the lines that begin with two spaces and 0x, from the heading to the end of the
    // report; rfind with position 0 tests the start of the line only.
    for (std::string line; std::getline(formats, line);)
        listed += line.rfind("  0x", 0) == 0 ? 1 : 0;
    EXPECT_EQ(listed, numFormats);
    // 33779 is GL_COMPRESSED_RGBA_S3TC_DXT5_EXT.
    EXPECT_NE(report.find("\n  0x83f3\n"), std::string::npos);
}

TEST_F(RendererInfoGL, UnknownLimitsAndPendingErrorsAreReported) {
    struct Case {
        const char* name;
        GLenum param;
        int count;
        std::string expected;
    };
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    const Case cases[] = {
        {"GL_NOT_A_LIMIT", 0x1, 1, "GL_NOT_A_LIMIT -- not supported\n"},
        {"GL_MAX_TEXTURE_IMAGE_UNITS", GL_MAX_TEXTURE_IMAGE_UNITS, 1,
         "GL_MAX_TEXTURE_IMAGE_UNITS = " + std::to_string(units) + "\n"},
    };
    // The first name is no valid query, so OpenGL raises an error instead of writing a value.
    for (const Case& c : cases) {
        std::ostringstream out;
        DumpGLValue(out, c.name, c.param, c.count);
        EXPECT_EQ(out.str(), c.expected);
    }

    // An empty result also shows that the rejected query above left no error pending.
    std::ostringstream none;
    DumpGLErrors(none, 0);
    EXPECT_EQ(none.str(), "");

    std::ostringstream pending;
    // A negative size raises GL_INVALID_VALUE and leaves it pending. Passing 0 makes the writer
    // fetch it from OpenGL, whereas a nonzero code, as in the last case, is itself reported.
    glViewport(0, 0, -1, -1);
    DumpGLErrors(pending, 0);
    EXPECT_EQ(pending.str(), "errors: invalid value \n");
    std::ostringstream given;
    DumpGLErrors(given, GL_INVALID_FRAMEBUFFER_OPERATION);
    EXPECT_EQ(given.str(), "errors: invalid framebuffer operation \n");
}
