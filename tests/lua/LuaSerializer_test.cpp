/*
 * Checks the Json a Lua value becomes, what registered classes, modules and persistent objects
 * give back after a load, and how refused or damaged input is reported. A table is written in full
 * where it is first met and as a bare ref after that, so loads run in the order of the saves.
 * Where LuaRef handles or body components take part, the tests open and close the table refs
 * themselves. The component tests add bodies and a vector type with its own serializer.
 */
#include "LuaSerializerTest.h"

#include "../support/SaveFiles.h"
#include "core/PropertyMap.h"
#include "core/SavedBodies.h"
#include "lua/LuaMetaType.h"
#include "lua/LuaObject.h"
#include "lua/LuaRef.h"

TEST_F(LuaSerializerTest, PickledFormsOfPlainValues) {
    EXPECT_EQ(Pickle("nil"), Json(nullptr));
    EXPECT_EQ(Pickle("true"), Json(true));
    EXPECT_EQ(Pickle("2.5"), Json(2.5));
    // The zero byte inside the string must survive, hence the explicit length of 3; built from the
    // literal alone, the expected string would stop at "a".
    EXPECT_EQ(Pickle("'a\\0b'"), Json(std::string("a\0b", 3)));
    const Json empty = Pickle("{}");
    EXPECT_EQ(empty["table"], Json::array());
    EXPECT_TRUE(empty["ref"].is_number_integer());

    // The table that holds itself is written as the flat list ["self", {ref}], a key followed by
    // its value, so its one entry gives size 2. The inner value carries the outer table's ref
    // number instead of its contents, or the walk would not end.
    const Json self = Pickle("(function() local t = {} t.self = t return t end)()");
    ASSERT_EQ(self["table"].size(), 2u);
    EXPECT_EQ(self["table"][0], "self");
    EXPECT_EQ(self["table"][1], Json({{"ref", self["ref"]}}));
    ASSERT_FALSE(Unpickle(self));
    EXPECT_EQ(Eval("rawequal(restored, restored.self)"), "true");
}

TEST_F(LuaSerializerTest, KeysKeepTheirTypes) {
    // The number 1 and the string '1' would fall together as Json object keys; a flat list of keys
    // and values keeps them two entries.
    ASSERT_FALSE(Unpickle(Pickle("{[1] = 'number', ['1'] = 'string', [true] = 'bool'}")));
    EXPECT_EQ(Eval("restored[1] .. restored['1'] .. restored[true]"), "numberstringbool");
}

// A value no save holds refuses the save, naming where the scripts keep it
// and what it is, rather than writing a save that loads without it.
TEST_F(LuaSerializerTest, UnstorableValuesRefuseTheSave) {
    // The path starts at the module's name and adds a dot and a key per level, so f two tables
    // down in M gives .M.deep.deeper.f. A function used as a key appears as its type in angle
    // brackets.
    const struct {
        const char* state;
        const char* path;
        const char* kind;
    } cases[] = {
        {"{cb = print, n = 1}", ".M.cb", "function"},
        {"{n = 1, deep = {deeper = {f = function() end}}}", ".M.deep.deeper.f", "function"},
        {"{[type] = 1}", ".M.<function>", "function"},
        {"{co = coroutine.create(print)}", ".M.co", "coroutine"},
        {"{null = debug.makenull()}", ".M.null", "userdata"},
        {"{file = io.open('data://files/lines.txt')}", ".M.file", "userdata"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run(std::string("local state = ") + c.state +
                      " Serializer:Register('M', function() return state end, function(d) end)"),
                  "");
        const auto refusal = SaveRefusal();
        ASSERT_TRUE(refusal) << c.state;
        EXPECT_EQ(refusal->path, c.path);
        EXPECT_EQ(refusal->kind, c.kind) << c.state;
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaSerializerTest, ClassesSaveThroughTheirMethods) {
    ASSERT_EQ(Run("Point = {} Point.__index = Point\n"
                  "calls = 0\n"
                  "function Point.Serialize(p) calls = calls + 1 return {x = p.x} end\n"
                  "function Point.Unserialize(d) unserialized = (unserialized or 0) + 1 "
                  "  return setmetatable({x = d.x}, {class = 'Point', __index = Point}) end\n"
                  "Serializer:RegisterClass('Point', Point)\n"
                  "local p = setmetatable({x = 3}, {class = 'Point', __index = Point})\n"
                  "Serializer:Register('M', function() return {a = p, b = p} end, function(d) got = d end)"),
              "");
    const Json save = SaveAll();
    // Serialize runs at each of the two places that hold p, but Unserialize runs once: the second
    // place is a ref and resolves to the value already loaded, so got.a and got.b are one table.
    EXPECT_EQ(Eval("calls"), "2");
    LoadAll(save);
    EXPECT_EQ(Eval("unserialized"), "1");
    EXPECT_EQ(Eval("rawequal(got.a, got.b) and got.a.x"), "3");

    // Saving an instance of a class that was never registered is an error.
    ASSERT_EQ(
        Run("Serializer:Register('N', function() return setmetatable({}, {class = 'Nope'}) end, print)"), "");
    // The unregistered class is reported as a Lua error, so the save runs in a C function under
    // lua_pcall. The Json is static because such an error can jump out of the function without
    // running destructors.
    lua_pushcfunction(L, [](lua_State* L) {
        static Json save;
        save = Json::object();
        Cv::luaSerializer->SaveModules(save);
        return 0;
    });
    Cv::luaSerializer->InitTableRefs();
    ASSERT_NE(lua_pcall(L, 0, 0, 0), LUA_OK);
    Cv::luaSerializer->UninitTableRefs();
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("Class 'Nope' not registered for serialization"),
              std::string::npos);
    lua_pop(L, 1);
}

TEST_F(LuaSerializerTest, ClassWhoseSerializeReturnsNilStillLoads) {
    ASSERT_EQ(
        Run("Empty = {Serialize = function() return nil end, Unserialize = function(d) return d end}\n"
            "Serializer:RegisterClass('Empty', Empty)\n"
            "Serializer:Register('M', function() return {e = setmetatable({}, {class = 'Empty'}), k = 1} end,"
            "  function(d) got = d end)"),
        "");
    const Json save = SaveAll();
    LoadAll(save);
    // A nil from Serialize comes back as nil, which leaves e absent while k beside it still loads.
    // It isn't taken for damage, unlike an Unserialize that returns nil for a saved table.
    EXPECT_EQ(Eval("got.e"), "nil");
    EXPECT_EQ(Eval("got.k"), "1");
}

// A value of a class that no script registered can't be given its methods
// back, nor one that its class's Unserialize makes nothing of: the save is
// damaged, and the log names the class.
TEST_F(LuaSerializerTest, ClassValuesThatCantBeRestoredMakeTheSaveDamaged) {
    ASSERT_EQ(Run("Serializer:RegisterClass('Picky', {Serialize = function(v) return v end,"
                  "  Unserialize = function(d) return nil end})"),
              "");
    const std::pair<const char*, const char*> cases[] = {
        {"Nowhere", "script class 'Nowhere', which no script registers"},
        {"Picky", "The Unserialize method for class 'Picky' didn't return a value"},
    };
    for (const auto& [name, warning] : cases) {
        const Json value = {{"ref", 9}, {"table", Json::array({"name", "ore"})}, {"lua_class", name}};
        EXPECT_TRUE(Unpickle(value)) << name;
        EXPECT_TRUE(Logged(Log::Severity::Warning, warning)) << name;
        // Unpickle doesn't reset the stack after a refusal, so this shows that the serializer
        // itself leaves nothing behind.
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

// A value of a class the game's scripts define comes back with its class
// though no script required the class before the load: its library, named
// as the class is, is required then. Only a plain name among the game's own
// libraries is: a path, or a mod's library, is never run, and the save is
// damaged.
TEST_F(LuaSerializerTest, AGameClassNoScriptRequiredIsRequiredByItsName) {
    const auto value = [](const char* name) {
        return Json{{"ref", 9}, {"table", Json::array({"name", "ice"})}, {"lua_class", name}};
    };
    for (const char* name : {"Barrel", "libs.Crate", "../libs/Crate", "libs/Crate", "Crate.lua"})
        EXPECT_TRUE(Unpickle(value(name))) << name;
    EXPECT_EQ(Eval("barrelRan"), "nil");
    EXPECT_EQ(Eval("barrelRan", false), "nil");
    // Crate isn't registered yet, so the load that follows can't succeed without requiring the
    // library itself. The good name comes last, as loading it first would spoil this check.
    EXPECT_EQ(Eval("debug.getregistry().CvSerializerClasses.Crate"), "nil");
    EXPECT_FALSE(Unpickle(value("Crate")));
    EXPECT_EQ(Eval("restored:GetName() .. ' of class ' .. getmetatable(restored).class"),
              "ice of class Crate");
}

// A class name with a path in it finds a file of the game's libraries that
// is no class, reached as the module the name makes: the load is refused,
// naming the class, before the file is required.
TEST_F(LuaSerializerTest, AClassNameThatIsAPathRequiresNoFile) {
    const Json value = {
        {"ref", 9}, {"table", Json::array({"name", "ice"})}, {"lua_class", "missions/Helper"}};
    EXPECT_TRUE(Unpickle(value));
    EXPECT_TRUE(Logged(Log::Severity::Warning, "script class 'missions/Helper', which no script registers"));
    EXPECT_EQ(Eval("debug.getregistry().Imports['/libs/missions/Helper.lua']"), "nil");
}

// A name the game's scripts registered for saving stays theirs: a mod that
// registers it is refused, naming it, and the game's registration of a name a
// mod took first takes it back; a mod keeps registering names of its own.
TEST_F(LuaSerializerTest, AModCannotTakeTheGamesRegisteredNames) {
    const struct {
        const char* call;
        const char* refusal;
    } cases[] = {
        {"Register('%s', function() return {} end, function() end)",
         "bad argument #1 to 'Register' (the module '%s' is the game's own: a mod can't replace it)"},
        {"RegisterClass('%s', {Serialize = print, Unserialize = print})",
         "bad argument #1 to 'RegisterClass' (the class '%s' is the game's own: a mod can't replace it)"},
        {"RegisterPersistent('%s', {})",
         "bad argument #1 to 'RegisterPersistent' (the persistent object '%s' is the game's own: a mod can't "
         "replace it)"},
    };
    // Fills in the one %s of a call or a refusal; with Game, the first call becomes
    // Register('Game', ...). A format without a %s would make replace throw, as find would give
    // npos.
    const auto with = [](const char* format, const char* name) {
        std::string text = format;
        text.replace(text.find("%s"), 2, name);
        return text;
    };
    for (const auto& c : cases) {
        const std::string mod = "local Serializer = require 'Serializer' Serializer:";
        // The game's first, then the mod's.
        ASSERT_EQ(Run("Serializer:" + with(c.call, "Game")), "") << c.call;
        EXPECT_EQ(Run(mod + with(c.call, "Game"), false, "mods/m/modules/m.lua"),
                  "mods/m/modules/m.lua:1: " + with(c.refusal, "Game"));
        // The mod's first: the game takes the name back, and keeps it.
        ASSERT_EQ(Run(mod + with(c.call, "Early"), false), "") << c.call;
        ASSERT_EQ(Run("Serializer:" + with(c.call, "Early")), "") << c.call;
        EXPECT_TRUE(Logged(Log::Severity::Warning, "registered under its name")) << c.call;
        // This chunk is run without a name of its own, so the refusal is looked for inside the
        // error text rather than compared with a whole message and its position.
        EXPECT_NE(Run(mod + with(c.call, "Early"), false).find(with(c.refusal, "Early")), std::string::npos);
        // Its own names, again and again.
        EXPECT_EQ(Run(mod + with(c.call, "Mine") + " Serializer:" + with(c.call, "Mine"), false), "");
    }
    // What the game saves under its names is the game's.
    ASSERT_EQ(Run("Serializer:Register('Kept', function() return {v = 'game'} end, function(d) got = d end)"),
              "");
    EXPECT_NE(Run("require('Serializer'):Register('Kept', function() return {v = 'mod'} end, function() end)",
                  false),
              "");
    LoadAll(SaveAll());
    EXPECT_EQ(Eval("got.v"), "game");
}

TEST_F(LuaSerializerTest, PersistentObjectsResolveToTheLiveTable) {
    ASSERT_EQ(Run("live = {name = 'old'} Serializer:RegisterPersistent('Live', live)\n"
                  "Serializer:Register('M', function() return {ptr = live} end, function(d) got = d end)"),
              "");
    const Json save = SaveAll();
    ASSERT_EQ(save["lua_persistent_json"].size(), 1u);
    EXPECT_EQ(save["lua_persistent_json"][0]["persistId"], "Live");

    // A new table takes the name Live before the load. The saved pointer is a ref to the
    // persistent object, and loading ties that ref to the table registered now, so got.ptr is the
    // new table and its name is 'new', not 'old'.
    ASSERT_EQ(Run("live = {name = 'new'} Serializer:RegisterPersistent('Live', live)"), "");
    LoadAll(save);
    EXPECT_EQ(Eval("rawequal(got.ptr, live) and live.name"), "new");

    Json renamed = save;
    // No script registers Gone, so there is no live table to resolve to; the load goes on with a
    // warning and throws nothing.
    renamed["lua_persistent_json"][0]["persistId"] = "Gone";
    LoadAll(renamed);
    EXPECT_TRUE(Logged(Log::Severity::Warning, "Restoring missing persistent object 'Gone' from savefile"));
}

TEST_F(LuaSerializerTest, ModulesWithoutSavedStateGetAnEmptyTable) {
    ASSERT_EQ(Run("Serializer:Register('Quiet', function() return nil end, function(d) quiet = d end)"), "");
    const Json save = SaveAll();
    // The nil state adds no key and value to the modules' table, yet the load still calls Quiet's
    // second function, with an empty table rather than nil.
    EXPECT_FALSE(save["lua_modules_json"]["table"].size());
    LoadAll(save);
    EXPECT_EQ(Eval("type(quiet) == 'table' and next(quiet) == nil"), "true");
}

TEST_F(LuaSerializerTest, CorruptDocumentsRaiseTheCorruptSaveError) {
    // Refs run from 1 for the innermost table to 1001 for the outermost (i = 999 gives 999 + 2),
    // so no two tables clash and the depth alone makes this document fail.
    Json deep = Json::object({{"ref", 1}, {"table", Json::array()}});
    for (int i = 0; i < 1000; ++i)
        deep = Json::object({{"ref", i + 2}, {"table", Json::array({"k", std::move(deep)})}});
    // Apart from the deep one, these break the form of a value: a bare array, an object of no
    // known kind, a ref that is null or text, a ref to a table not read before, an unknown class,
    // or a list of one entry, where 'odd' is a key without a value.
    const Json cases[] = {
        Json::array({1, 2}),
        Json::object({{"neither", 1}}),
        Json::object({{"ref", nullptr}}),
        Json::object({{"ref", 5}, {"table", Json::array({"odd"})}}),
        Json::object({{"ref", 77}}),
        Json::object({{"cpp_class", "Unknown"}, {"inner", 1}}),
        Json::object({{"ref", "text"}, {"table", Json::array()}}),
        deep,
    };
    for (const Json& value : cases)
        EXPECT_TRUE(Unpickle(value)) << value.dump().substr(0, 80);
    EXPECT_EQ(lua_gettop(L), 0);

    for (const Json& save : {Json::object(), Json::object({{"lua_modules", Json::object()}}),
                             Json::object({{"lua_modules_json", "x"}}),
                             Json::object({{"lua_modules_json", Json::object({{"ref", 1}})}}),
                             Json::object({{"lua_persistent_json", Json::array({Json::object({{"ref", 1}})})},
                                           {"lua_modules_json", Json::object()}})}) {
        EXPECT_THROW(LoadAll(save), SavedGameCorruptException) << save.dump();
        // LoadAll threw before reaching its own UninitTableRefs, so the refs are closed here for
        // the next round.
        Cv::luaSerializer->UninitTableRefs();
    }
}

TEST_F(LuaSerializerTest, ReferencesShareOneSlotAfterLoading) {
    ASSERT_EQ(Run("shared = {1, 2}"), "");
    lua_getglobal(L, "shared");
    LuaRef first(L, -1);
    LuaRef second(L, -1);
    lua_pop(L, 1);
    Json owners[2] = {Json::object(), Json::object()};
    Cv::luaSerializer->InitTableRefs();
    // The first save meets the table and writes its contents; the second, between the same
    // brackets, writes just the ref number found in owners[0].
    first.SaveToJson(owners[0]);
    second.SaveToJson(owners[1]);
    Cv::luaSerializer->UninitTableRefs();
    EXPECT_EQ(owners[1]["lua_ref_json"], Json({{"ref", owners[0]["lua_ref_json"]["ref"]}}));

    LuaRef loaded[2];
    Cv::luaSerializer->InitTableRefs();
    loaded[0].LoadFromJson(owners[0]);
    loaded[1].LoadFromJson(owners[1]);
    Cv::luaSerializer->UninitTableRefs();
    EXPECT_TRUE(loaded[0] == loaded[1]);
    // Loading makes one new table for the pair, equal in contents to shared but not the same
    // table, so neither equals first.
    EXPECT_FALSE(loaded[0] == first);
    loaded[0].PushCopyToStack();
    lua_rawgeti(L, -1, 2);
    EXPECT_EQ(lua_tointeger(L, -1), 2);
    lua_pop(L, 2);

    Json outside = Json::object();
    // Outside the brackets SaveToJson writes nothing, and the object stays empty.
    first.SaveToJson(outside);
    EXPECT_TRUE(outside.empty());
    Cv::luaSerializer->InitTableRefs();
    LuaRef missing;
    EXPECT_THROW(missing.LoadFromJson(Json::object({{"lua_ref", 1}})), SavedGameCorruptException);
    Cv::luaSerializer->UninitTableRefs();
}

TEST_F(LuaSerializerTest, RefCopiesShareTheirSlot) {
    lua_newtable(L);
    LuaRef original(L, -1);
    lua_pop(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, "LuaRef");
    // Measured while original holds its slot, so the check at the end can tell whether the copies
    // below left extra slots behind.
    const size_t before = lua_rawlen(L, -1);
    lua_pop(L, 1);
    {
        LuaRef copy = original;
        // Self-assignment must not give up the shared slot before taking it again, or the value
        // would be lost to original as well.
        copy = copy;
        LuaRef third;
        third = copy;
        EXPECT_TRUE(third == original);
    }
    EXPECT_TRUE(original.IsValid());
    original.PushCopyToStack();
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 1);
    LuaRef empty;
    LuaRef assigned = original;
    assigned = empty;
    EXPECT_FALSE(assigned.IsValid());
    EXPECT_TRUE(original.IsValid());

    lua_pushnil(L);
    LuaRef nilRef(L, -1);
    lua_pop(L, 1);
    // A reference to nil is valid and pushes nil, unlike a LuaRef that was given no value.
    EXPECT_TRUE(nilRef.IsValid());
    nilRef.PushCopyToStack();
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    original.Unref();
    lua_getfield(L, LUA_REGISTRYINDEX, "LuaRef");
    EXPECT_LE(lua_rawlen(L, -1), before);
    lua_pop(L, 1);
}

struct SaveBody : DeleteEmitter, PropertiedObject {};
template <>
const char* LuaObject<SaveBody>::s_type = "SaveBody";
template <>
const char* LuaObject<SaveBody>::s_inherit = nullptr;

namespace {

// A value type whose serializer writes nothing for its zero value, as the
// vector serializer does.
bool SaveVector(lua_State* L, Json& out) {
    const auto* v = static_cast<vector3d*>(LuaMetaType::TestUserdata(L, -1, "Vector3"));
    if (!v)
        return false;
    // The vector (1, 2, 3) is written as [1, 2, 3]; (0, 0, 0) leaves out untouched and still
    // returns true, since false means that the value isn't a Vector3.
    if (v->x != 0 || v->y != 0 || v->z != 0)
        out = Json::array({v->x, v->y, v->z});
    return true;
}

// Counterpart of SaveVector: input that isn't an array stands for the zero vector, so a value
// saved as nothing comes back as (0, 0, 0). An array must hold three numbers.
bool LoadVector(lua_State* L, const Json& in) {
    vector3d value(0.0);
    if (in.is_array())
        value = vector3d(in[0].get<double>(), in[1].get<double>(), in[2].get<double>());
    // Lua owns the memory and the vector is built in place in it. Without the metatable,
    // TestUserdata wouldn't recognise the value as a Vector3.
    new (lua_newuserdata(L, sizeof(vector3d))) vector3d(value);
    LuaMetaType::GetMetatableFromName(L, "Vector3");
    lua_setmetatable(L, -2);
    return true;
}

class LuaComponentsTest : public LuaSerializerTest {
protected:
    void SetUp() override {
        LuaSerializerTest::SetUp();
        // The class, the metatype and the global belong to one Lua state, so a test that calls
        // TearDown and SetUp for a fresh state gets them again here, while m_bodies outlive the
        // change.
        LuaObject<SaveBody>::CreateClassWithPromotion(nullptr, nullptr);
        LuaMetaType vector("Vector3");
        vector.CreateMetaType(L);
        LuaObjectBase::RegisterSerializer("Vector3", {SaveVector, LoadVector});
        lua_pushcfunction(L, [](lua_State* L) {
            return LoadVector(L, Json::array({luaL_checknumber(L, 1), luaL_checknumber(L, 2),
                                              luaL_checknumber(L, 3)}))
                       ? 1
                       : 0;
        });
        lua_setglobal(L, "Vec");
    }

    SaveBody m_bodies[3];
    // Body indices count from 1: 1 to 3 give m_bodies[0] to m_bodies[2], and 0 or anything above 3
    // gives null. m_push takes the same indices but checks no range.
    LuaSerializer::BodyByIndex m_byIndex = [this](size_t index) -> LuaWrappable* {
        return index >= 1 && index <= 3 ? &m_bodies[index - 1] : nullptr;
    };
    LuaSerializer::PushBody m_push = [this](size_t index) {
        LuaObject<SaveBody>::PushToLua(&m_bodies[index - 1]);
    };
};

} // namespace

TEST_F(LuaComponentsTest, BodyComponentsAndValueTypesRoundTrip) {
    LuaObject<SaveBody>::PushToLua(&m_bodies[0]);
    lua_setglobal(L, "b1");
    LuaObject<SaveBody>::PushToLua(&m_bodies[1]);
    lua_setglobal(L, "b2");
    // SetComponent is defined here to write straight to the uservalue table of the body's Lua
    // object. The one shared table goes to both b1 and module M, so the save meets it twice.
    ASSERT_EQ(
        Run("local shared = {zero = Vec(0, 0, 0), one = Vec(1, 2, 3)}\n"
            "package.core.SaveBody.SetComponent = function(self, k, v) debug.getuservalue(self)[k] = v end\n"
            "b1:SetComponent('b', shared) b1:SetComponent('a', 5)\n"
            "Serializer:Register('M', function() return {s = shared} end, function(d) got = d end)"),
        "");
    Json save = {{"space", Json::object()}};
    SavedBodies bodies;
    // One saved body per entry of m_bodies, in the same order: place 0 in the bodies list is body
    // index 1.
    for (int i = 0; i < 3; ++i)
        bodies.Add(Json::object());
    Cv::luaSerializer->InitTableRefs();
    Cv::luaSerializer->SavePersistentObjects(save);
    // Components go before modules, so shared is written in full under b1 and M gets a ref. The
    // load below keeps this order, as a ref has to point to a table already read.
    Cv::luaSerializer->SaveComponents(bodies, m_byIndex);
    Cv::luaSerializer->SaveModules(save);
    Cv::luaSerializer->UninitTableRefs();
    save = WrittenSave(save, bodies);

    const Json& components = save["space"]["bodies"][0]["lua_components"];
    ASSERT_TRUE(components.is_object());
    EXPECT_EQ(components["a"], Json(5.0));
    EXPECT_FALSE(save["space"]["bodies"][1].contains("lua_components"));
    // The module state meets the table again and writes a bare reference.
    EXPECT_EQ(save["lua_modules_json"]["table"][1]["table"][1], Json({{"ref", components["b"]["ref"]}}));

    // A fresh state: the bodies have no Lua objects until their components load.
    TearDown();
    SetUp();
    ASSERT_EQ(Run("Serializer:Register('M', function() end, function(d) got = d end)"), "");
    Cv::luaSerializer->InitTableRefs();
    Cv::luaSerializer->LoadPersistentObjects(save);
    Cv::luaSerializer->LoadComponents(save, m_byIndex, m_push);
    Cv::luaSerializer->LoadModules(save);
    Cv::luaSerializer->UninitTableRefs();
    LuaObject<SaveBody>::PushToLua(&m_bodies[0]);
    lua_setglobal(L, "b1");
    EXPECT_EQ(Eval("debug.getuservalue(b1).a"), "5");
    EXPECT_EQ(Eval("rawequal(debug.getuservalue(b1).b, got.s)"), "true");
    // The zero vector was saved without its numbers, yet it is a userdata again, because
    // LoadVector builds one from input that isn't an array.
    EXPECT_EQ(Eval("type(got.s.zero)"), "userdata");
    lua_getglobal(L, "got");
    lua_getfield(L, -1, "s");
    lua_getfield(L, -1, "one");
    const auto* one = static_cast<vector3d*>(LuaMetaType::TestUserdata(L, -1, "Vector3"));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->y, 2.0);
    lua_settop(L, 0);
}

// An engine value of a class without a saved form refuses the save with its
// class; a handle of an object that is gone reads as gone, and saves as nil.
TEST_F(LuaComponentsTest, EngineValuesWithoutASavedFormRefuseTheSave) {
    LuaObject<SaveBody>::PushToLua(&m_bodies[0]);
    lua_setglobal(L, "b1");
    ASSERT_EQ(Run("state = {n = 1, body = b1} Serializer:Register('M', function() return state end, "
                  "function(d) got = d end)"),
              "");
    const auto refusal = SaveRefusal();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->path, ".M.body");
    EXPECT_EQ(refusal->kind, "SaveBody");

    {
        // The inner scope destroys the body while the global gone still holds its handle, so
        // exists() answers false.
        SaveBody gone;
        LuaObject<SaveBody>::PushToLua(&gone);
        lua_setglobal(L, "gone");
    }
    ASSERT_EQ(Run("state.body = gone"), "");
    ASSERT_EQ(Eval("gone:exists()"), "false");
    // With the dead handle in place of b1 the same state can be saved: body is absent after the
    // load, while n comes back.
    const Json save = SaveAll();
    LoadAll(save);
    EXPECT_EQ(Eval("got.n"), "1");
    EXPECT_EQ(Eval("got.body"), "nil");
}
