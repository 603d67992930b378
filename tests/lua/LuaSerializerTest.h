/*
 * Turns Lua values and registered states into Json and back for the serializer tests. Pickle and
 * Unpickle handle a single value, while SaveAll and LoadAll carry the persistent objects and then
 * the modules, in that order on both sides. Each save or load runs between InitTableRefs and
 * UninitTableRefs, the span in which a table met again is tied to its first meeting by its ref
 * number.
 */
#pragma once

// A game Lua state with the serializer and the saves' brackets around it.

#include <optional>

#include "LuaTestEnvironment.h"
#include "core/SavedGameExceptions.h"
#include "lua/LuaSerializer.h"

using Json = nlohmann::json;

class LuaSerializerTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        Lua::InitModules();
        ASSERT_EQ(Run("Serializer = require 'Serializer'"), "");
    }
    void TearDown() override {
        Lua::UninitModules();
        LuaTest::TearDown();
    }

    Json Pickle(const std::string& expression) {
        const std::string code = "return " + expression;
        EXPECT_EQ(Lua::LoadChunk(L, code.data(), code.size(), "value.lua", true), LUA_OK);
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK);
        Json out;
        Cv::luaSerializer->InitTableRefs();
        LuaSerializer::pickle(L, -1, out, "");
        Cv::luaSerializer->UninitTableRefs();
        lua_pop(L, 1);
        return out;
    }

    // Unpickles into the global "restored"; answers whether the save was corrupt.
    bool Unpickle(const Json& value) {
        Cv::luaSerializer->InitTableRefs();
        bool corrupt = false;
        try {
            LuaSerializer::unpickle(L, value);
            // Setting the global pops the value, so a successful load leaves the stack as it was.
            lua_setglobal(L, "restored");
        } catch (const SavedGameCorruptException&) {
            corrupt = true;
        }
        Cv::luaSerializer->UninitTableRefs();
        return corrupt;
    }

    Json SaveAll() {
        Json save = Json::object();
        Cv::luaSerializer->InitTableRefs();
        Cv::luaSerializer->SavePersistentObjects(save);
        Cv::luaSerializer->SaveModules(save);
        Cv::luaSerializer->UninitTableRefs();
        return save;
    }

    // The refusal of a save of the persistent objects and the modules'
    // states; nothing when the save was written.
    std::optional<SavedGameUnsavableValueException> SaveRefusal() {
        const int top = lua_gettop(L);
        try {
            SaveAll();
            return std::nullopt;
        } catch (const SavedGameUnsavableValueException& refusal) {
            // The throw leaves SaveAll before its own UninitTableRefs and may leave half-walked
            // values on the stack, so both are put back here; a test can then go on to save again.
            Cv::luaSerializer->UninitTableRefs();
            lua_settop(L, top);
            return refusal;
        }
    }

    void LoadAll(const Json& save) {
        Cv::luaSerializer->InitTableRefs();
        Cv::luaSerializer->LoadPersistentObjects(save);
        Cv::luaSerializer->LoadModules(save);
        Cv::luaSerializer->UninitTableRefs();
    }
};
