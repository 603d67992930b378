// Station types: the shipped definitions' ports, bays and paths, and bad
// definitions, which stop the program with the loader's message.

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "../scenegraph/SceneGraphTest.h"
#include "../support/TempFolder.h"
#include "ShipTestSupport.h"
#include "StationTest.h"
#include "core/Random.h"
#include "scenegraph/ModelCache.h"
#include "ship/SpaceStationType.h"

namespace {

// Puts the type registry back to its state before any load. The lists and the flag go together:
// Init does nothing while the loaded flag is set, and the surface and orbital lists hold the same
// pointers that FindByName gives, so they must not outlive the types themselves.
void ResetStationTypes() {
    SpaceStationType::stationTypes.clear();
    SpaceStationType::surfaceTypes.clear();
    SpaceStationType::orbitalTypes.clear();
    SpaceStationType::loaded = false;
}

// Drops the orientation, so the path checks below compare positions only.
vector3f At(const matrix4x4f& m) {
    return m.GetTranslate();
}

// The tolerance is absolute. At 1750, the largest coordinate checked here, neighbouring floats lie
// about 0.0001 apart, so 1e-3 leaves room for a few rounding steps.
void ExpectVector(const vector3f& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-3f);
    EXPECT_NEAR(v.y, y, 1e-3f);
    EXPECT_NEAR(v.z, z, 1e-3f);
}

// The shipped models, by the layout tools/make_station_models.py gives them.
using ShippedStationTypes = StationTest;

// Bays are counted from 0 in the calls below but from 1 in the model's names, so index 2 is the
// model's bay 3 and index 4 is already one past the last of the four.
TEST_F(ShippedStationTypes, OrbitalHubPortsBaysAndPaths) {
    const SpaceStationType* hub = SpaceStationType::FindByName("orbital_hub");
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->dockMethod, SpaceStationType::ORBITAL);
    EXPECT_EQ(hub->numDockingPorts, 4);
    // Docking takes two animated legs, along the port's axis and then sideways into the bay.
    // Leaving has one animated leg, from the bay back to the axis.
    EXPECT_EQ(hub->lastDockStage, DockStage::DOCK_ANIMATION_2);
    EXPECT_EQ(hub->lastUndockStage, DockStage::UNDOCK_ANIMATION_1);
    EXPECT_FLOAT_EQ(hub->padOffset, 150.0f);
    ASSERT_EQ(hub->ports.size(), 2u);
    const SpaceStationType::SPort& top = hub->ports[0];
    EXPECT_EQ(top.portId, 1);
    EXPECT_EQ(top.minShipSize, 0);
    EXPECT_EQ(top.maxShipSize, 60);
    ASSERT_EQ(top.bayIDs.size(), 2u);
    // Each entry pairs the bay's index from 0 with its name from 1, hence 1 beside "bay2".
    EXPECT_EQ(top.bayIDs[1], std::make_pair(1, std::string("bay2")));
    // Entrance at y = 250 with its z axis pointing down into the station:
    // the outer waypoint is 1500 m up.
    ExpectVector(At(top.approach.at(DockStage::APPROACH1)), 0, 1750, 0);
    // The inner waypoint is the entrance itself, 1500 m further in than the outer one at 1750.
    ExpectVector(At(top.approach.at(DockStage::APPROACH2)), 0, 250, 0);
    // Bay 3 (index 2) sits at (0, -100, -50) behind the bottom port: its
    // first stage ends on that port's axis level with it.
    EXPECT_EQ(hub->FindPortByBay(2), &hub->ports[1]);
    // A bay past the last gives null here, whereas GetStageTransform throws for the same index.
    // Callers have to handle the two differently.
    EXPECT_EQ(hub->FindPortByBay(4), nullptr);
    ExpectVector(At(hub->GetStageTransform(2, DockStage::DOCK_ANIMATION_1)), 0, -100, 0);
    ExpectVector(At(hub->GetStageTransform(2, DockStage::DOCK_ANIMATION_2)), 0, -100, -50);
    // The same point as the end of DOCK_ANIMATION_1: a ship leaves by the way it came in, back to
    // the axis at (0, -100, 0).
    ExpectVector(At(hub->GetStageTransform(2, DockStage::UNDOCK_ANIMATION_1)), 0, -100, 0);
    // A known bay still throws for a stage its path has no transform for. The next line tries the
    // opposite, a stage that exists with a bay that does not.
    EXPECT_THROW(hub->GetStageTransform(2, DockStage::TOUCHDOWN), std::out_of_range);
    EXPECT_THROW(hub->GetStageTransform(4, DockStage::DOCKED), std::out_of_range);

    SpaceStationType::PositionOrient wp;
    // Index 3 belongs to the bottom port, whose outer waypoint mirrors the top one: -1750 instead
    // of 1750.
    ASSERT_TRUE(hub->GetApproachWaypoint(3, DockStage::APPROACH1, wp));
    EXPECT_NEAR(wp.pos.y, -1750, 1e-3);
    EXPECT_NEAR(wp.zaxis.y, 1, 1e-6); // bottom port: z points up into the station
    // A marker value. Both refused calls below, one for a bay past the last and one for a stage
    // that is no approach, must answer false and leave the caller's waypoint as it was.
    wp.pos = vector3d(7, 7, 7);
    EXPECT_FALSE(hub->GetApproachWaypoint(4, DockStage::APPROACH1, wp));
    EXPECT_FALSE(hub->GetApproachWaypoint(0, DockStage::DOCKED, wp));
    EXPECT_EQ(wp.pos, vector3d(7, 7, 7));
}

TEST_F(ShippedStationTypes, SurfacePortPadsAndRandomChoice) {
    const SpaceStationType* port = SpaceStationType::FindByName("surface_port");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->dockMethod, SpaceStationType::SURFACE);
    EXPECT_EQ(port->numDockingPorts, 4);
    // A pad needs no animated legs: the ship is in place once it has landed. That is also why the
    // path checked below has a single stage.
    EXPECT_EQ(port->lastDockStage, DockStage::DOCK_ANIMATION_NONE);
    EXPECT_EQ(port->lastUndockStage, DockStage::UNDOCK_ANIMATION_NONE);
    ASSERT_EQ(port->ports.size(), 4u);
    // Pad 4 at (120, 0, 120), y up: the outer waypoint 500 m above it.
    ExpectVector(At(port->ports[3].approach.at(DockStage::APPROACH1)), 120, 500, 120);
    // This map is keyed by the bay number from 1, not by the index: with four pads, keys 0 to 3
    // would make at(4) throw.
    EXPECT_EQ(port->bayPaths.at(4).stages.size(), 1u);
    // The seed does not matter, since the shipped definitions have one type of each kind and any
    // draw must give it.
    Random rand(1);
    EXPECT_EQ(SpaceStationType::RandomStationType(rand, true), port);
    EXPECT_EQ(SpaceStationType::RandomStationType(rand, false), SpaceStationType::FindByName("orbital_hub"));
    // Placement only at the docked pose for the stages that sit on the pad.
    const std::pair<DockStage, int> positioning[] = {
        {DockStage::CLEARANCE_GRANTED, 0}, {DockStage::LEAVE, 0},
        {DockStage::APPROACH2, 0},         {DockStage::TOUCHDOWN, 1},
        {DockStage::JUST_DOCK, 1},         {DockStage::DOCK_ANIMATION_1, 5},
        {DockStage::DOCKED, 14},           {DockStage::UNDOCK_ANIMATION_1, 18},
    };
    for (const auto& [stage, expected] : positioning)
        EXPECT_EQ(SpaceStationType::GetPositioningStage(stage), expected) << int(stage);
}

// A small glTF model: one triangle and empty nodes named as given, each
// at its position with identity axes.
std::string ModelWithTags(const std::vector<std::pair<std::string, vector3f>>& tags) {
    // The buffer's 84 bytes are three views laid end to end: 3 positions of 3 floats (36 bytes), 3
    // normals (36) and 3 32-bit indices (12). The offsets 0, 36 and 72 follow from that, so a
    // change to one view moves those after it. glTF requires min and max on the position accessor.
    nlohmann::json doc = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"buffers",
         {{{"byteLength", 84},
           {"uri", "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAAAAAAIA/"
                   "AAAAAAAAgD8AAAAAAAAAAAAAgD8AAAAAAAAAAAAAgD8AAAAAAAAAAAEAAAACAAAA"}}}},
        {"bufferViews",
         {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}},
          {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 36}},
          {{"buffer", 0}, {"byteOffset", 72}, {"byteLength", 12}}}},
        {"accessors",
         {{{"bufferView", 0},
           {"componentType", 5126},
           {"count", 3},
           {"type", "VEC3"},
           {"min", {0, 0, 0}},
           {"max", {1, 0, 1}}},
          {{"bufferView", 1}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}},
          {{"bufferView", 2}, {"componentType", 5125}, {"count", 3}, {"type", "SCALAR"}}}},
        {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}}, {"indices", 2}}}}}}},
    };
    // Node 0 carries the only mesh; the tag nodes follow from index 1 in the order given.
    nlohmann::json nodes = {{{"name", "hull"}, {"mesh", 0}}};
    nlohmann::json roots = {0};
    for (const auto& [name, pos] : tags) {
        // The size before the push is the index the new node is about to get, 1 for the first tag.
        // With the two lines swapped, each root would point one node too far and the last past the
        // end.
        roots.push_back(nodes.size());
        nodes.push_back({{"name", name}, {"translation", {pos.x, pos.y, pos.z}}});
    }
    doc["nodes"] = nodes;
    // All the nodes are roots of the one scene. A node left out of this list would not belong to
    // the scene, and its tag would go unseen.
    doc["scenes"] = {{{"nodes", roots}}};
    return doc.dump();
}

// Definitions in a data folder in front of the game data (whose shaders the
// models need, and whose own definitions load beside these), loaded with
// the real model cache; fatal errors throw.
class StationTypeFiles : public SceneGraphTest {
protected:
    // The order matters: the folder must be in front of the game data and the new cache in place
    // before a test calls Load, and the registry is emptied so that Init really reads the
    // definitions.
    void SetUp() override {
        SceneGraphTest::SetUp();
        InitTestFileSystem();
        m_source = std::make_unique<FileSystem::FileSourceFS>(m_folder.Path().string());
        FileSystem::gameDataFiles.PrependSource(m_source.get());
        // Throwing turns a fatal error into something Load can catch, so one test can go through
        // many bad definitions.
        Log::SetFatalHandler([](const std::string& message) { throw FatalCalled(message); });
        m_cache = std::make_unique<ModelCache>(s_renderer);
        // The global is a plain pointer and m_cache stays the owner, so whoever replaces m_cache
        // must set the global again.
        Cv::modelCache = m_cache.get();
        ResetStationTypes();
    }
    // Undoes the set-up from the users inwards: the types go before the cache whose model
    // templates they hold, the global is cleared before the cache is freed, and the source is
    // taken off the list while it still exists.
    void TearDown() override {
        ResetStationTypes();
        Cv::modelCache = nullptr;
        m_cache.reset();
        Log::SetFatalHandler(nullptr);
        FileSystem::gameDataFiles.RemoveSource(m_source.get());
        SceneGraphTest::TearDown();
    }
    // Writes the mesh and the definition that refers to it under one name. The loop over bad files
    // calls this again with the same name to replace the model.
    void AddModel(const std::string& name, const std::vector<std::pair<std::string, vector3f>>& tags) {
        m_folder.Write("models/" + name + "/" + name + ".gltf", ModelWithTags(tags));
        m_folder.Write("models/" + name + "/" + name + ".model",
                       "version 2\nlod 100 {\n    mesh \"" + name + ".gltf\"\n}\n");
    }
    void AddStation(const std::string& file, const std::string& json) {
        m_folder.Write("stations/" + file, json);
    }
    // A usable pair of types with one bay each.
    void AddGoodTypes() {
        // In a loc tag, p1 refers to the entrance tag of port 1 and the closing b1 gives the bay
        // number. Both must fit the other tags, as the bad cases further down show.
        AddModel("good_orbital", {{"entrance_port1", {0, 100, 0}}, {"loc_bay1_p1_s0_60_b1", {0, 50, 0}}});
        AddModel("good_surface", {{"entrance_port1", {0, 0, 0}}, {"loc_pad1_p1_s0_60_b1", {0, 0, 0}}});
        // The capitals are deliberate test data: the extension has to match in either case, while
        // the type's name keeps the capital of the file name.
        AddStation("Orbital.JSON", R"({"model": "good_orbital", "type": "orbital"})");
        AddStation("surface.json", R"({"model": "good_surface", "type": "surface", "custom_only": false})");
    }
    // Runs the load; the fatal message, or the empty text.
    std::string Load() {
        // A fatal error leaves Init part-way, so call ResetStationTypes before loading again.
        try {
            SpaceStationType::Init();
        } catch (const FatalCalled& fatal) {
            return fatal.what();
        }
        return "";
    }

    // Declared first and so destroyed last, after the source that reads from it.
    TempFolder m_folder;
    std::unique_ptr<FileSystem::FileSourceFS> m_source;
    std::unique_ptr<ModelCache> m_cache;
};

TEST_F(StationTypeFiles, GoodFilesLoadByTheirNamesAndOthersAreIgnored) {
    AddGoodTypes();
    AddStation("notes.txt", "not a definition");
    // Subfolders are not searched, so no type named "deep" may appear.
    AddStation("sub/deep.json", R"({"model": "good_orbital", "type": "orbital"})");
    // A custom-only type can still be found by its name but stays out of the list of orbital
    // types, as the checks below show.
    AddStation("special.json", R"({"model": "good_orbital", "type": "orbital", "custom_only": true})");
    ShipLogCapture log;
    EXPECT_EQ(Load(), "");
    // The shipped two and these three.
    EXPECT_EQ(SpaceStationType::stationTypes.size(), 5u);
    const SpaceStationType* orbital = SpaceStationType::FindByName("Orbital");
    ASSERT_NE(orbital, nullptr);
    EXPECT_EQ(orbital->modelName, "good_orbital");
    EXPECT_NE(SpaceStationType::FindByName("special"), nullptr);
    EXPECT_EQ(SpaceStationType::FindByName("deep"), nullptr);
    const auto& orbitals = SpaceStationType::orbitalTypes;
    // The shipped hub and "Orbital"; "special" is not counted.
    EXPECT_EQ(orbitals.size(), 2u);
    EXPECT_NE(std::find(orbitals.begin(), orbitals.end(), orbital), orbitals.end());
    EXPECT_EQ(std::find(orbitals.begin(), orbitals.end(), SpaceStationType::FindByName("special")),
              orbitals.end());
    EXPECT_EQ(SpaceStationType::surfaceTypes.size(), 2u);
    // The counts come from the model's tags: one entrance tag, one loc tag and no exit tag.
    EXPECT_TRUE(log.Contains("good_orbital has:\n 1 entrances,\n 1 pads,\n 0 exits"));
    // A second call changes nothing.
    AddStation("later.json", R"({"model": "good_orbital", "type": "orbital"})");
    EXPECT_EQ(Load(), "");
    EXPECT_EQ(SpaceStationType::stationTypes.size(), 5u);
}

TEST_F(StationTypeFiles, BadFilesStopTheProgramWithTheReasonLogged) {
    // The fatal message names the file and the reason, as the log does.
    const std::string fatalStart =
        "Error while loading Space Station data (check stdout/output.txt): couldn't ";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, vector3f>> tags; // of the model "bad_model"
        // The raw text of stations/bad.json, kept as text because one case is not JSON at all.
        const char* definition;
        // A part of the reason, looked for in both the fatal message and the log, so it need not
        // be the whole line.
        const char* logged;
    };
    // Tags with nothing wrong in them, so that a case using them can fail only through its
    // definition.
    const std::vector<std::pair<std::string, vector3f>> fine = {{"entrance_port1", {0, 100, 0}},
                                                                {"loc_bay1_p1_s0_60_b1", {0, 50, 0}}};
    // The first group breaks the definition, the second the model's tags. Type names are
    // case-sensitive, so "Orbital" is unknown, and a missing type is reported as an empty one. Tag
    // names must match as a whole: one character too many, or a missing bay suffix, is refused.
    // Bay numbers must run from 1 without a hole, so bays 1 and 3 alone fail.
    const Case cases[] = {
        {"unknown type", fine, R"({"model": "bad_model", "type": "Orbital"})",
         "couldn't parse station def 'stations/bad.json': unknown type 'Orbital'"},
        {"missing type", fine, R"({"model": "bad_model"})",
         "couldn't parse station def 'stations/bad.json': unknown type ''"},
        // (the logger drops each line's final newline)
        {"missing model", fine, R"({"model": "no_such_model", "type": "orbital"})",
         "couldn't initialize station type 'stations/bad.json' because the corresponding model "
         "('no_such_model') could not be found."},
        {"unreadable", fine, "{not json", "couldn't read station def 'stations/bad.json'"},
        {"wrong JSON type", fine, R"({"model": "bad_model", "type": "orbital", "angular_velocity": "fast"})",
         "couldn't parse station def 'stations/bad.json': [json.exception.type_error.302]"},
        {"not an object", fine, R"([1, 2])", "couldn't parse station def 'stations/bad.json': "},
        {"partial entrance name",
         {{"entrance_port1x", {0, 100, 0}}, {"loc_bay1_p1_s0_60_b1", {0, 50, 0}}},
         R"({"model": "bad_model", "type": "orbital"})",
         "tag 'entrance_port1x' is not named"},
        {"partial loc name",
         {{"entrance_port1", {0, 100, 0}}, {"loc_bay1_p1_s0_60", {0, 50, 0}}},
         R"({"model": "bad_model", "type": "orbital"})",
         "tag 'loc_bay1_p1_s0_60' is not named"},
        {"short bay name",
         {{"entrance_port1", {0, 100, 0}}, {"loc_b1_p1_s0_60_b1", {0, 50, 0}}},
         R"({"model": "bad_model", "type": "orbital"})",
         "tag 'loc_b1_p1_s0_60_b1' is not named"},
        {"bay 0",
         {{"entrance_port1", {0, 100, 0}}, {"loc_bay0_p1_s0_60_b0", {0, 50, 0}}},
         R"({"model": "bad_model", "type": "orbital"})",
         "names bay 0"},
        {"gap between bays",
         {{"entrance_port1", {0, 100, 0}},
          {"loc_bay1_p1_s0_60_b1", {0, 50, 0}},
          {"loc_bay3_p1_s0_60_b3", {0, 40, 0}}},
         R"({"model": "bad_model", "type": "orbital"})",
         "leave a gap"},
        {"loc without its port",
         {{"entrance_port1", {0, 100, 0}}, {"loc_bay1_p2_s0_60_b1", {0, 50, 0}}},
         R"({"model": "bad_model", "type": "surface"})",
         "names a port without an entrance tag"},
        {"no bay",
         {{"entrance_port1", {0, 100, 0}}},
         R"({"model": "bad_model", "type": "orbital"})",
         "couldn't parse station def 'stations/bad.json': its model 'bad_model' has no docking bay (no loc_ "
         "tags)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_folder.Write("stations/bad.json", c.definition);
        AddModel("bad_model", c.tags);
        AddGoodTypes();
        // The types have to go before the cache is replaced on the next line, since they hold its
        // models. The new cache makes sure that this round's "bad_model" is read from disk and not
        // taken from the round before.
        ResetStationTypes();
        m_cache = std::make_unique<ModelCache>(s_renderer);
        Cv::modelCache = m_cache.get();
        ShipLogCapture log;
        const std::string fatal = Load();
        // A search backwards from position 0 can match only at the very start, so this tests for a
        // prefix.
        EXPECT_EQ(fatal.rfind(fatalStart, 0), 0u) << fatal;
        EXPECT_NE(fatal.find(" 'stations/bad.json'"), std::string::npos) << fatal;
        EXPECT_NE(fatal.find(c.logged), std::string::npos) << fatal;
        EXPECT_TRUE(log.Contains(c.logged)) << ::testing::PrintToString(log.messages);
        std::filesystem::remove(m_folder.Path() / "stations/bad.json");
    }
}

// A definition here hides the game data's file of the same name. The shipped surface type is
// therefore custom-only, and no surface type remains for the random choice. Its model still comes
// from the game data, as this folder has none by that name.
TEST_F(StationTypeFiles, EachKindNeedsAType) {
    // The shipped surface type, made custom-only in front of the original.
    AddStation("surface_port.json", R"({"model": "surface_port", "type": "surface", "custom_only": true})");
    ShipLogCapture log;
    EXPECT_EQ(Load(), "Error while loading Space Station data (check stdout/output.txt): no surface station "
                      "type in 'stations'\n");
    EXPECT_TRUE(log.Contains("no surface station type in 'stations'"));
    Random rand(3);
    // With no type to choose from, the draw answers null, which a caller must be ready for.
    EXPECT_EQ(SpaceStationType::RandomStationType(rand, true), nullptr);
}

} // namespace
