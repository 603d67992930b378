/*
 * Checks that models stored in the binary format load again, that damaged ones are refused with
 * the right message, and that the loader chooses properly between a binary file and a definition.
 * A model is first loaded from its definition, written to bytes by sgm::WriteModel, packed as LZ4
 * or raw deflate, and given to BinaryConverter or put on disk for Loader. Damage is done to the
 * unpacked bytes at known offsets, or by cutting. The tests read the loader's messages from the
 * fixture's log, and the last one also changes the global list of data sources.
 */
#include "../support/SgmWriter.h"
#include "ModelLoaderSupport.h"

#include "core/Compression.h"
#include "scenegraph/loader/BinaryConverter.h"
#include "scenegraph/loader/Loader.h"

#include <lz4frame.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using SceneGraph::BinaryConverter;
using SceneGraph::Loader;

// Packs the bytes as one LZ4 frame: the buffer is made for the worst case, then cut to the size
// actually written.
std::string Lz4(const std::string& bytes) {
    std::string out(LZ4F_compressFrameBound(bytes.size(), nullptr), '\0');
    out.resize(LZ4F_compressFrame(out.data(), out.size(), bytes.data(), bytes.size(), nullptr));
    return out;
}

// Overwrites four bytes in place, so every later offset stays valid; the offset must leave four
// bytes before the end.
void PutU32(std::string& bytes, size_t offset, uint32_t value) {
    std::memcpy(&bytes[offset], &value, 4);
}

class BinaryModelTest : public ModelLoaderTest {
protected:
    std::unique_ptr<SceneGraph::Model> FromDefinition(const std::string& name) {
        Loader loader(s_renderer, false, false);
        return std::unique_ptr<SceneGraph::Model>(loader.LoadModel(name));
    }
    // The name is used in messages, so the default "m" is what the expected "called: m" below
    // refers to.
    std::unique_ptr<SceneGraph::Model> FromBytes(std::string_view data, const std::string& name = "m") {
        BinaryConverter converter(s_renderer);
        return std::unique_ptr<SceneGraph::Model>(converter.LoadCompressed(name, data));
    }
    // Counts the node itself and everything below it; a node that is not a group counts as 1, and
    // one held by two parents is counted under each.
    static size_t CountNodes(SceneGraph::Node* node) {
        size_t n = 1;
        if (auto* g = dynamic_cast<SceneGraph::Group*>(node))
            for (unsigned i = 0; i < g->GetNumChildren(); i++)
                n += CountNodes(g->GetChildAt(i));
        return n;
    }
};

TEST_F(BinaryModelTest, StoredModelReadsBackFromLz4AndRawDeflate) {
    auto source = FromDefinition("testship");
    ASSERT_TRUE(source) << log;
    const std::string bytes = sgm::WriteModel(*source);
    // Both packings go through the same call, which is not told which one it gets.
    for (const std::string& packed : {Lz4(bytes), sgm::RawDeflate(bytes)}) {
        auto model = FromBytes(packed, "testship");
        ASSERT_TRUE(model) << log;
        EXPECT_EQ(model->GetName(), "testship");
        EXPECT_EQ(CountNodes(model->GetRoot()), CountNodes(source->GetRoot()));
        EXPECT_EQ(model->GetTags().size(), source->GetTags().size());
        ASSERT_EQ(model->GetAnimations().size(), 1u);
        EXPECT_DOUBLE_EQ(model->GetAnimations()[0]->GetDuration(), 1.0);
        EXPECT_EQ(model->GetCollisionMesh()->GetNumTriangles(),
                  source->GetCollisionMesh()->GetNumTriangles());
        EXPECT_FLOAT_EQ(model->GetDrawClipRadius(), source->GetDrawClipRadius());
        EXPECT_EQ(model->GetNumPatterns(), 0u); // no stored material asks for patterns
    }
}

TEST_F(BinaryModelTest, DamagedFilesGiveNoModelNeverACrash) {
    auto source = FromDefinition("error");
    ASSERT_TRUE(source) << log;
    const std::string bytes = sgm::WriteModel(*source);
    // Magic and version take 8 bytes, then the name takes a 4-byte length and 5 characters, so the
    // material count starts at byte 17.
    const size_t materialCount = 8 + 4 + std::strlen("error");

    struct Case {
        const char* what;
        std::string data;
        const char* message;
    };
    std::string badMagic = bytes, badVersion = bytes, hugeCount = bytes, badShader = bytes;
    // The replacement is as long as "multi", so the string's stored length still fits and only the
    // shader's name is wrong.
    badShader.replace(badShader.find("multi"), 5, "nosuc");
    PutU32(badMagic, 0, 0x12345678);
    PutU32(badVersion, 4, 10);
    PutU32(hugeCount, materialCount, 0xFFFFFFFFu);
    // A root of 100 000 groups each holding the next.
    Serializer::Writer deep;
    // The header is a valid one, 0x096D6773 being the 158164851 of the message below, so that
    // reading gets as far as the tree.
    deep.Int32(0x096D6773), deep.Int32(9), deep.String("deep"), deep.Int32(0);
    // The innermost group promises a child that is not there. The depth must therefore be refused
    // before the data runs out, or the message would be the one for a truncated stream.
    for (int i = 0; i < 100000; i++)
        deep.String("Group"), deep.String(""), deep.Int32(1), deep.Int32(0), deep.Int32(1);
    const Case cases[] = {
        {"wrong magic", Lz4(badMagic), "did not match the supported SGM STRING ID (158164851)"},
        {"version 10", Lz4(badVersion), "SGM versioning (10) did not match the supported SGM_VERSION (9)"},
        {"count 0xFFFFFFFF", Lz4(hugeCount), "Serializer::Reader encountered truncated stream."},
        {"deep tree", Lz4(deep.GetData()), "Node tree is nested too deeply"},
        {"unknown shader", Lz4(badShader), "Unknown shader 'nosuc' in material error"},
        // Plain bytes read as raw deflate: whatever they inflate to is refused.
        {"not compressed", bytes, "SGM"},
        {"no deflate stream", std::string("\xff\xff\xff\xff", 4), "failed to load old-style SGM called: m"},
        {"cut LZ4 frame", Lz4(bytes).substr(0, 40), "Error loading SGM model"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, or a message left by an earlier one could satisfy the search.
        log.clear();
        EXPECT_FALSE(FromBytes(c.data)) << c.what;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
    }
    // Cut at every offset: never a model, never a crash.
    for (size_t cut = 0; cut < bytes.size(); cut++)
        ASSERT_FALSE(FromBytes(sgm::RawDeflate(bytes.substr(0, cut)))) << cut;
    // The whole file loads, so the refusals above come from the cuts, the last of which drops a
    // single byte.
    ASSERT_TRUE(FromBytes(sgm::RawDeflate(bytes)));

    // The fuzzer's seeds (fuzz/run-modelfile sets the folder).
    if (const char* seeds = std::getenv("CORVANE_FUZZ_SEEDS")) {
        // The undamaged model in both packings, written only when the variable is set.
        for (const auto& [name, data] : {std::pair<std::string, std::string>{"error_lz4.sgm", Lz4(bytes)},
                                         {"error_deflate.sgm", sgm::RawDeflate(bytes)}}) {
            FILE* f = std::fopen((std::string(seeds) + "/" + name).c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        }
    }
}

TEST_F(BinaryModelTest, TheLoaderPrefersTheBinaryFileAndFallsBackToTheDefinition) {
    // Stored beside its definition under a folder of its own in the user's data.
    auto source = FromDefinition("error");
    ASSERT_TRUE(source);
    std::string folder = (std::filesystem::temp_directory_path() / "sgmXXXXXX").string();
    // mkdtemp replaces the six X's inside the string itself, so paths may be built from the folder
    // only after this call.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string dir = folder + "/models/error";
    ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
    std::string bytes = sgm::WriteModel(*source);
    // The stored name is made empty: the loaded name tells which file was read.
    FileSystem::FileSourceFS user(folder);
    // Put in front of the other sources, so files in this folder are found first.
    FileSystem::gameDataFiles.PrependSource(&user);
    {
        FILE* f = fopen((dir + "/error.SGM").c_str(), "wb");
        // Keeps the 8 bytes of magic and version, writes a name length of zero, and goes on at
        // byte 17, past the old length (4) and "error" (5).
        const std::string packed = sgm::RawDeflate(bytes.substr(0, 8) + std::string(4, 0) + bytes.substr(17));
        fwrite(packed.data(), 1, packed.size(), f);
        fclose(f);
    }
    {
        Loader loader(s_renderer, false, true);
        std::unique_ptr<SceneGraph::Model> model(loader.LoadModel("error"));
        ASSERT_TRUE(model) << log;
        EXPECT_EQ(model->GetName(), ""); // from the binary file
    }
    {
        FILE* f = fopen((dir + "/error.SGM").c_str(), "wb");
        // Replaces the good file with four bytes that are no model; the loader must then go on to
        // the definition, whose name is not empty.
        fwrite("junk", 1, 4, f);
        fclose(f);
        Loader loader(s_renderer, false, true);
        std::unique_ptr<SceneGraph::Model> model(loader.LoadModel("error"));
        ASSERT_TRUE(model) << log;
        EXPECT_EQ(model->GetName(), "error"); // the definition
    }
    // The list was given the address of a local object, so it must be taken out before that object
    // ends.
    FileSystem::gameDataFiles.RemoveSource(&user);
    ASSERT_EQ(system(("rm -rf " + folder).c_str()), 0);
}

} // namespace
