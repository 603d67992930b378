// What a save makes of the read-only views through which a mod holds tables
// the game's own scripts share (libs/Shared.lua here): each is written as a
// copy of its table, which loads back as a plain table of the mod's own (a
// value of a script class as one of its class), one copy per view however
// often the mod holds it, never the table the game's scripts restore; a view
// whose table holds what no save holds refuses the save, naming the place.

#include "LuaSerializerTest.h"

#include "../support/SaveFiles.h"
#include "core/SavedBodies.h"

namespace {

// The mod's state: views as values and as a key. The game's own module saves
// the shared table itself.
const char* const ModState = R"(
local Shared = require 'libs.Shared'
local state = { w = Shared.settings, again = Shared.settings, list = Shared.list, [Shared.settings] = 'key' }
require('Serializer'):Register('Mod', function() return state end, function(d) got = d end)
)";
const char* const GameState = R"(
Serializer:Register('Game', function() return { settings = require('libs.Shared').settings } end,
	function(d) gameGot = d end)
)";

// A mod's value of a game class, which it holds as a view, and one of the
// game's own, whose list of parts the two share.
const char* const ModCrate = R"(
local crate = require('libs.Crate').New('ice')
local state = { crate = crate, again = crate }
require('Serializer'):Register('Mod', function() return state end, function(d) got = d end)
)";
const char* const GameCrate = R"(
local crate = require('libs.Crate').New('ore')
Serializer:Register('Game', function() return { crate = crate } end, function(d) gameGot = d end)
)";

} // namespace

TEST_F(LuaSerializerTest, ViewsSaveAsCopiesOfTheirTables) {
    ASSERT_EQ(Run(ModState, false, "mod.lua"), "");
    ASSERT_EQ(Run(GameState), "");
    Json document = SaveAll();
    document["space"] = Json::object();
    const Json save = WrittenSave(document, SavedBodies());
    ASSERT_TRUE(save.is_object());

    // A fresh program's state, whose scripts register their states again.
    TearDown();
    SetUp();
    ASSERT_EQ(Run(ModState, false, "mod.lua"), "");
    ASSERT_EQ(Run(GameState), "");
    LoadAll(save);
    const std::pair<const char*, const char*> cases[] = {
        {"type(got.w)", "table"},
        {"got.w.speed", "1"},
        {"rawequal(got.w, got.again)", "true"},
        {"got.list[1] .. got.list[2]", "ab"},
        {"(function() for k, v in pairs(got) do if type(k) == 'table' then return rawequal(k, got.w) and v "
         "end "
         "end end)()",
         "key"},
        {"rawequal(got.w, gameGot.settings)", "false"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression, false), expected) << expression;
    // The copy is the mod's to change; the game's tables stay as they were.
    EXPECT_EQ(Run("got.w.speed = 9", false), "");
    EXPECT_EQ(Eval("require('libs.Shared').settings.speed .. gameGot.settings.speed"), "11");
}

TEST_F(LuaSerializerTest, AViewOfATableHoldingFunctionsRefusesTheSave) {
    ASSERT_EQ(Run("local Helpers = require 'libs.Helpers' "
                  "require('Serializer'):Register('Mod', function() return { helpers = Helpers } end, print)",
                  false),
              "");
    const auto refusal = SaveRefusal();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->path.rfind(".Mod.helpers.", 0), 0u) << refusal->path;
    EXPECT_EQ(refusal->kind, "function");
}

TEST_F(LuaSerializerTest, AViewOfAClassValueSavesWithItsClass) {
    ASSERT_EQ(Run(ModCrate, false, "mod.lua"), "");
    ASSERT_EQ(Run(GameCrate), "");
    ASSERT_EQ(Eval("type(require('libs.Crate').New('x'))", false), "userdata");
    const Json save = SaveAll();

    TearDown();
    SetUp();
    ASSERT_EQ(Run(ModCrate, false, "mod.lua"), "");
    ASSERT_EQ(Run(GameCrate), "");
    LoadAll(save);
    const std::pair<const char*, const char*> cases[] = {
        {"type(got.crate)", "table"},
        {"got.crate:GetName()", "ice"},
        {"rawequal(got.crate, got.again)", "true"},
        {"got.crate.parts[1]", "lid"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression, false), expected) << expression;
    // The parts the mod's crate came back with are its own copy.
    EXPECT_EQ(Run("got.crate.parts[1] = 'forged'", false), "");
    EXPECT_EQ(Eval("gameGot.crate:GetName() .. ' ' .. gameGot.crate.parts[1]"), "ore lid");
}
