/*
 * Checks how Vector3, Vector2 and Color values are written to a save and read back. Pickle
 * evaluates a Lua expression and gives the JSON form of its value; Unpickle takes such a form and
 * leaves the restored value on the stack, for the caller to pop. The tests look at the written
 * forms, at a full round trip, and at damaged forms that have to be refused.
 */
#include <bit>
#include <cstdint>

#include "LuaValueTypeTest.h"
#include "lua/LuaColor.h"
#include "lua/LuaSerializer.h"
#include "lua/LuaVector2.h"
#include "lua/LuaVector3.h"

using Json = nlohmann::json;

namespace {

class LuaValueSaveTest : public LuaValueTest {
protected:
    // Runs the expression as a chunk and writes the value it leaves on the stack.
    Json Pickle(const std::string& expression) {
        const std::string code = "return " + expression;
        EXPECT_EQ(Lua::LoadChunk(L, code.data(), code.size(), "value.lua", true), LUA_OK);
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK);
        Json out;
        // The serializer's table references are set up before the call and dropped after it, so
        // each value is written on its own.
        m_serializer.InitTableRefs();
        LuaSerializer::pickle(L, -1, out, "");
        m_serializer.UninitTableRefs();
        lua_pop(L, 1);
        return out;
    }

    // Through the save file's CBOR form and back; the value is left pushed.
    void Unpickle(const Json& value) {
        m_serializer.InitTableRefs();
        LuaSerializer::unpickle(L, Json::from_cbor(Json::to_cbor(value)));
        m_serializer.UninitTableRefs();
    }

    // Doubles are compared by their bits, because 0.0 == -0.0 is true and a lost sign would go
    // unnoticed.
    static uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }

    LuaSerializer m_serializer;
};

TEST_F(LuaValueSaveTest, ValuesAreWrittenInTheirJsonForms) {
    // A Vector3 stores each component as the decimal number of its 64 bits: 1.0 is
    // 4607182418800017408, and -0.0, with the sign bit alone, is 9223372036854775808. Vector2 and
    // Color use plain JSON numbers.
    const std::vector<std::pair<const char*, Json>> cases = {
        {"Vector3(1, -0.0, 3)",
         {{"cpp_class", "Vector3"},
          {"inner", "(4607182418800017408,9223372036854775808,4613937818241073152)"}}},
        // A zero vector is written out, not left empty.
        {"Vector3(0, 0, 0)", {{"cpp_class", "Vector3"}, {"inner", "(0,0,0)"}}},
        {"Vector3(-0.0, 0, 0)", {{"cpp_class", "Vector3"}, {"inner", "(9223372036854775808,0,0)"}}},
        {"Vector2(1.5, -2)", {{"cpp_class", "Vector2"}, {"inner", Json::array({1.5, -2.0})}}},
        {"Color(1, 2, 3, 4)", {{"cpp_class", "Color"}, {"inner", Json::array({1, 2, 3, 4})}}},
    };
    for (const auto& [expression, form] : cases)
        EXPECT_EQ(Pickle(expression), form) << expression;
    // The JSON library holds -2 and -2.0 for equal, so the comparison above would accept an
    // integer; this asks for the type itself.
    EXPECT_TRUE(Pickle("Vector2(1.5, -2)")["inner"][1].is_number_float());
}

TEST_F(LuaValueSaveTest, RoundTripRestoresEveryBit) {
    const Json saved = Pickle("{ zero = Vector3(0, 0, 0), negZero = Vector3(-0.0, 0, -0.0), "
                              "v3 = Vector3(0.1, -1e-300, 1/0), v2 = Vector2(0.1, -0.0), "
                              "c = Color(255, 0, 128, 7) }");
    // The restored table is on top of the stack, and naming it as a global also pops it.
    Unpickle(saved);
    lua_setglobal(L, "restored");

    const auto vector3 = [&](const char* key) {
        lua_getglobal(L, "restored");
        lua_getfield(L, -1, key);
        // Copied while the value is still on the stack, as CheckFromLua hands out a pointer.
        const vector3d v = *LuaVector3::CheckFromLua(L, -1);
        lua_pop(L, 2);
        return v;
    };
    EXPECT_EQ(Bits(vector3("zero").x), 0u);
    EXPECT_EQ(Bits(vector3("negZero").x), Bits(-0.0));
    EXPECT_EQ(Bits(vector3("negZero").y), 0u);
    EXPECT_EQ(Bits(vector3("negZero").z), Bits(-0.0));
    EXPECT_EQ(Bits(vector3("v3").x), Bits(0.1));
    EXPECT_EQ(Bits(vector3("v3").y), Bits(-1e-300));
    EXPECT_EQ(vector3("v3").z, HUGE_VAL);

    lua_getglobal(L, "restored");
    lua_getfield(L, -1, "v2");
    const vector2d v2 = *LuaVector2::CheckFromLua(L, -1);
    EXPECT_EQ(Bits(v2.x), Bits(0.1));
    EXPECT_EQ(Bits(v2.y), Bits(-0.0));
    // The stack holds restored and v2, so the table is now at -2. With the colour pushed, three
    // values are to be popped.
    lua_getfield(L, -2, "c");
    EXPECT_EQ(*LuaColor::CheckFromLua(L, -1), Color4ub(255, 0, 128, 7));
    lua_pop(L, 3);
    // The sum shows that the restored value also has the type's operators, not just its numbers.
    EXPECT_EQ(Eval("restored.zero + Vector3(1, 2, 3)"), "Vector3(1, 2, 3)");
}

TEST_F(LuaValueSaveTest, MalformedSavedValuesAreRefused) {
    // A saved Vector2 must be an array of exactly two numbers, a Color an array of numbers.
    const Json malformed[] = {
        {{"cpp_class", "Vector2"}, {"inner", Json::array({1.0})}},
        {{"cpp_class", "Vector2"}, {"inner", Json::array({1.0, 2.0, 3.0})}},
        {{"cpp_class", "Vector2"}, {"inner", "(1,2)"}},
        {{"cpp_class", "Vector2"}, {"inner", Json::array({1.0, "x"})}},
        {{"cpp_class", "Color"}, {"inner", "red"}},
        {{"cpp_class", "Color"}, {"inner", Json::array({1, 2, nullptr, 4})}},
    };
    // Each form is valid JSON and passes through CBOR, so it is the reading of the value that has
    // to throw: for a wrong count, a text in place of the array, or an element that is no number.
    for (const Json& value : malformed)
        EXPECT_THROW(Unpickle(value), SavedGameCorruptException) << value;
    // An older save's empty zero vector still reads as zero.
    Unpickle({{"cpp_class", "Vector3"}, {"inner", nullptr}});
    EXPECT_EQ(*LuaVector3::CheckFromLua(L, -1), vector3d(0, 0, 0));
    lua_pop(L, 1);
}

} // namespace
