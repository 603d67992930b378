/*
 * Each test writes a model definition to a temporary folder, parses it with the grammar that its
 * first line selects, and checks the filled definition or the reported message. The version 2
 * parser returns a bool and puts its messages in the log, while the older line parser throws. The
 * fixture brings both to one result, a bool plus a log and an error text.
 */
#include "core/FileSystem.h"
#include "core/Log.h"
#include "scenegraph/loader/ModelDefinitionParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using SceneGraph::ModelDefinition;

// Definition files in a folder of their own, read through a file source.
class DefinitionFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the string is copied to m_folder only
        // after the call.
        std::string folder = (std::filesystem::temp_directory_path() / "modeldefXXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        m_folder = folder;
        // The folder matches the fixed path that Parse writes to. It has to exist beforehand,
        // since fopen creates no folders.
        ASSERT_EQ(std::system(("mkdir -p " + m_folder + "/models/ship").c_str()), 0);
        m_source = std::make_unique<FileSystem::FileSourceFS>(m_folder);
        // The listener collects messages in log, which is declared before the connection and so
        // outlives it.
        m_listener = ScopedConnection(Log::GetLog().listeners.connect(
            [this](Time::DateTime, Log::Severity, std::string_view text) { log += text; }));
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf " + m_folder).c_str()), 0); }

    // Parses the text with the grammar its first line selects; true when the
    // parse succeeds; `error` holds the old grammar's message.
    bool Parse(const std::string& text, ModelDefinition& def, std::string& error) {
        const std::string path = "models/ship/ship.model";
        // Binary mode keeps the bytes as given, which matters for the cases with a carriage return
        // or a byte order mark.
        FILE* f = std::fopen((m_folder + "/" + path).c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        // Both texts are cleared for each parse, so a message from an earlier case cannot satisfy
        // a later one.
        log.clear();
        error.clear();
        // In this branch error stays empty, so callers have to look for messages in the log.
        if (SceneGraph::IsVersion2Definition(text))
            return SceneGraph::ParseModelDefinitionV2(*m_source->ReadFile(path), def);
        try {
            // The line parser gets the source, the path within it and the model's folder. It reads
            // the file itself, which is why the text has to be on disk and closed by now.
            SceneGraph::LineParser parser(*m_source, path, "models/ship");
            parser.Parse(def);
            return true;
        } catch (const SceneGraph::ParseError& e) {
            error = e.what();
            return false;
        }
    }

    std::string log;

private:
    std::string m_folder;
    std::unique_ptr<FileSystem::FileSourceFS> m_source;
    ScopedConnection m_listener;
};

TEST_F(DefinitionFiles, BothGrammarsReportTheirErrors) {
    // A case checks the result and the message separately, because version 2 also logs on success:
    // a file without materials parses but still says so. The text with a byte order mark does not
    // begin with the bytes "version 2", so it goes to the line grammar and fails there.
    struct Case {
        const char* text;
        bool ok;
        const char* message; // in the log (version 2) or the error (old grammar)
    } cases[] = {
        {"version 2\nlod 10 { mesh \"a.gltf\" }\n", true, "no materials defined!"},
        {"VERSION 2\nlod 10 { mesh \"a.gltf\" }\n", true, "unexpected token 'VERSION' in model file."},
        {"version 2.5\nlod 10 { mesh \"a.gltf\" }\n", false, "Material format version 2.5 not recognized."},
        {"version 2\nlod 0.000001 { mesh \"a.gltf\" }\n", false, "LOD detail level must be greater than 0"},
        {"version 2\nlod 10 { mesh \"a.gltf\" }\nlod 20 { }\n", false, "ship.model: no meshes defined!"},
        {"version 2\nmaterial \"a\" {}\nmaterial \"a\" {}\nlod 1 { mesh \"a.gltf\" }\n", false,
         "Material 'a' is already defined."},
        {"version 2\nmaterial \"\" {}\nlod 1 { mesh \"a.gltf\" }\n", false,
         "Material cannot have an empty name."},
        {"version 2\nmaterial \"a\" { render_state { blend glow } }\nlod 1 { mesh \"a.gltf\" }\n", false,
         "Unknown blend mode 'glow'"},
        {"version 2\nbound box a \"s\" \"e\" 1\nlod 1 { mesh \"a.gltf\" }\n", false,
         "Unknown bound type 'box'"},
        {"version 2\nlod 1 { mesh \"../../../x.gltf\" }\n", false, "lies outside the data folder"},
        {"version 2\nanim \"a\" 5 1\nlod 1 { mesh \"a.gltf\" }\n", true,
         "Animation frames for anim 'a' seem wrong"},
        {"mesh a.gltf\n", true, ""},
        // The reason follows the line number on the first line of the message.
        {"\xEF\xBB\xBFversion 2\nmesh a.gltf\n", false,
         "Error parsing line 1: Unknown model file version '2': a model file is either the line format or "
         "begins with the bytes \"version 2\"\nversion 2"},
        {"version 3\nmesh a.gltf\n", false, "Error parsing line 1: Unknown model file version '3':"},
        {"mesh a.gltf\nversion\n", false, "Error parsing line 2: Unknown model file version '':"},
        {"material\nmesh a.gltf\n", false, "Expected material name, got nothing"},
        {"mesh # a.gltf\n", false, "Expected file name, got comment"},
        {"lod\n", false, "Detail level must specify a pixel size"},
        {"mesh a.gltf\nmaterial m\nanim a 0 10\n", false,
         "Animation definition must come after a mesh definition"},
        {"mesh a.gltf\nanim a 10 5\n", false, "Animation start/end frames seem wrong"},
        {"mesh a.gltf\nbound capsule a b\n", false, "Malformed boundary"},
        {"mesh a.gltf\nfrobnicate\r\n", false, "Error parsing line 2: Unknown instruction\nfrobnicate"},
        {"material m\n", false, "No meshes defined"},
        {"mesh ../../../etc/passwd\n", false, "lies outside the data folder"},
    };
    for (const Case& c : cases) {
        // A fresh definition for each case keeps materials and meshes of one case from counting as
        // defined in the next.
        ModelDefinition def;
        std::string error;
        EXPECT_EQ(Parse(c.text, def, error), c.ok) << c.text;
        // The exception text is used only when the line grammar is expected to fail. Version 2 and
        // successful parses are searched for in the log.
        const std::string& where = SceneGraph::IsVersion2Definition(c.text) || c.ok ? log : error;
        EXPECT_NE(where.find(c.message), std::string::npos) << c.text << "\n--- got:\n" << where;
    }
}

TEST_F(DefinitionFiles, ColoursSizesAndPathsFollowEachGrammar) {
    ModelDefinition v2, old;
    std::string error;
    // The third component, 1e20, is clamped to the largest int, 2147483647, whose low 8 bits are
    // all set, hence the 255 below.
    ASSERT_TRUE(Parse("version 2\nmaterial \"m\" { diffuse 1.5 -0.5 1e20 shader \"s\" unlit alpha_test }\n"
                      "lod 100 { mesh \"hull.gltf\" }\nlod -40 { mesh \"sub/../lo.gltf\" }\n",
                      v2, error));
    // Truncated, then the low 8 bits (1.5 -> 382 -> 126, -0.5 -> -127 -> 129);
    // a value past the int range is clamped first.
    EXPECT_EQ(v2.matDefs[0].diffuse, Color4ub(126, 129, 255, 255));
    EXPECT_EQ(v2.matDefs[0].shader, "s");
    EXPECT_TRUE(v2.matDefs[0].unlit && v2.matDefs[0].alphaTest);
    ASSERT_EQ(v2.lodDefs.size(), 2u);
    EXPECT_EQ(v2.lodDefs[0].size, -40.0f); // sorted, negative sizes pass
    // Mesh paths are relative to the model's folder, and "sub/.." cancels out. The entry comes
    // first because its level of -40 sorts before 100.
    EXPECT_EQ(v2.lodDefs[0].meshNames[0], "models/ship/lo.gltf");

    ASSERT_TRUE(Parse("material m\ndiffuse 1.5 0 0\nopacity 20.5\nmesh hull.gltf\nlod 100\nmesh b.gltf\n",
                      old, error))
        << error;
    // The line grammar limits the component to 1 before scaling, so 1.5 gives 255 here and not the
    // 126 of version 2.
    EXPECT_EQ(old.matDefs[0].diffuse, Color4ub(255, 0, 0, 255)); // clamped first
    // The opacity loses its fraction: 20.5 becomes 20.
    EXPECT_EQ(old.matDefs[0].opacity, 20.0f);
    // Nothing but the opacity line in this material asks for transparency, so that line is what
    // turns on alpha blending and turns off depth writes.
    EXPECT_EQ(old.matDefs[0].renderState.blendMode, Graphics::BLEND_ALPHA);
    EXPECT_FALSE(old.matDefs[0].renderState.depthWrite);
    ASSERT_EQ(old.lodDefs.size(), 2u); // a mesh before any lod makes a level of 100
    EXPECT_EQ(old.lodDefs[0].size, 100.0f);
    // The explicit level has the same size as the implied one but stays a level of its own, and
    // the two are not merged.
    EXPECT_EQ(old.lodDefs[1].size, 100.0f);
}

} // namespace
