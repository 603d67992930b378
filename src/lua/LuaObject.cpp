/*
 * Ties engine objects to Lua userdata and builds the classes those userdata belong to. The push
 * templates place a wrapper in a userdata and hand it to Register, which picks the most derived
 * class, records the userdata under the object's address, sets the metatype and runs the script
 * constructor. Deregister undoes this when the engine drops the object, so a userdata still held
 * by a script finds no object behind it. On the way back from Lua, ToWrapper recognises a wrapper
 * by its metatype and Isa walks the parent names. The class set and the walk references are shared
 * by these steps and have to be emptied through ForgetClasses before the game's state closes.
 */
#include "lua/LuaObject.h"

#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/StringName.h"
#include "lua/LuaMetaType.h"
#include "lua/LuaPropertyMap.h"
#include "lua/LuaRights.h"
#include "lua/LuaRun.h"

namespace {

// The key that marks the metatype of a class of engine objects.
const char s_classMark = 0;

// The metatypes of the classes of the game's state (which its coroutines
// share), known by address so the check of every engine object needs no table
// lookup. "LuaMetaTypes" keeps each of them for the state's life, so no other
// value can take their addresses meanwhile; the set is emptied before the
// state closes. Classes of other states are known by their mark alone.
std::unordered_set<const void*>& ClassMetaTypes() {
    static std::unordered_set<const void*> metaTypes;
    return metaTypes;
}

// The registry is shared by a state's main thread and all its coroutines, so
// its address tells which state a thread belongs to.
const void* RegistryOf(lua_State* L) {
    return lua_topointer(L, LUA_REGISTRYINDEX);
}

// Whether L is the game's state or one of its coroutines.
bool IsGameState(lua_State* L) {
    // Without a manager there is no game state, so the answer is false.
    return Lua::manager && RegistryOf(L) == RegistryOf(Lua::manager->GetLuaState());
}

// What the walk of class checks along the parents reads, held by registry
// references in the game's state (shared by its coroutines) so that no name
// is hashed: "LuaMetaTypes", the key "parent" and the class names of wrappers
// (which live as long as the program, so their addresses name them).
// Forgotten before the state closes.
struct ParentWalkRefs {
    int metaTypes = LUA_NOREF;
    int parentKey = LUA_NOREF;
    // Keyed by address, not by text: equal names at two addresses get a reference each.
    std::unordered_map<const char*, int> typeNames;
};
ParentWalkRefs& WalkRefs() {
    static ParentWalkRefs refs;
    return refs;
}

int RefOf(lua_State* L) {
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// base class name -> (derived class name -> test); the names outlive every
// wrapper, whose type may point into them.
std::map<std::string, std::map<std::string, LuaObjectBase::PromotionTest>>& Promotions() {
    static std::map<std::string, std::map<std::string, LuaObjectBase::PromotionTest>> promotions;
    return promotions;
}

void PushRegistry(lua_State* L, const char* name) {
    lua_getfield(L, LUA_REGISTRYINDEX, name);
}

// Gives a wrapper or raises, so callers need no null test. A value that is no userdata fails in
// luaL_checktype; a userdata of another kind gets as far as the argument error.
LuaObjectBase* CheckWrapper(lua_State* L, int index) {
    LuaObjectBase* wrapper = LuaObjectBase::ToWrapper(L, index);
    if (!wrapper) {
        luaL_checktype(L, index, LUA_TUSERDATA);
        luaL_argerror(L, index,
                      lua_pushfstring(L, "engine object expected, got %s", luaL_typename(L, index)));
    }
    return wrapper;
}

// luaL_error does not return, so the result is not null. A wrapper can outlive its object because
// scripts may still hold the userdata.
LuaWrappable* CheckLive(lua_State* L, LuaObjectBase* wrapper) {
    LuaWrappable* object = wrapper->GetObject();
    if (!object)
        luaL_error(L, "Object is no longer valid");
    return object;
}

int l_exists(lua_State* L) {
    luaL_checktype(L, 1, LUA_TUSERDATA);
    LuaObjectBase* wrapper = LuaObjectBase::ToWrapper(L, 1);
    // Answers false for a dead object and for a foreign userdata, where the other built-in methods
    // raise an error.
    lua_pushboolean(L, wrapper && wrapper->GetObject());
    return 1;
}

int l_isa(lua_State* L) {
    LuaObjectBase* wrapper = CheckWrapper(L, 1);
    CheckLive(L, wrapper);
    lua_pushboolean(L, LuaObjectBase::Isa(L, wrapper, luaL_checkstring(L, 2)));
    return 1;
}

// The user value holds a bare address that does not keep the object alive, so the pointer is
// handed on only after CheckLive has passed.
PropertiedObject* CheckProperties(lua_State* L, LuaObjectBase* wrapper) {
    PropertiedObject* properties = LuaObjectBase::GetPropertiedObject(L, 1);
    if (!properties)
        luaL_error(L, "Object has no property map");
    CheckLive(L, wrapper);
    return properties;
}

int l_setprop(lua_State* L) {
    LuaObjectBase* wrapper = CheckWrapper(L, 1);
    const char* name = luaL_checkstring(L, 2);
    const int type = lua_type(L, 3);
    // The value is at index 3 because the object itself is at 1; a script writing
    // object:setprop(name, value) counts it as argument 2, as the message does.
    if (type == LUA_TTABLE || type == LUA_TFUNCTION || type == LUA_TTHREAD)
        return luaL_error(L, "Bad argument #2 to 'setprop', got %s", lua_typename(L, type));
    LuaPropertyMap::SetProperty(L, CheckProperties(L, wrapper), name, 3);
    return 0;
}

int l_unsetprop(lua_State* L) {
    LuaObjectBase* wrapper = CheckWrapper(L, 1);
    const char* name = luaL_checkstring(L, 2);
    LuaPropertyMap::UnsetProperty(CheckProperties(L, wrapper), name);
    return 0;
}

int l_hasprop(lua_State* L) {
    LuaObjectBase* wrapper = CheckWrapper(L, 1);
    size_t len = 0;
    const char* name = luaL_checklstring(L, 2, &len);
    PropertiedObject* object = LuaObjectBase::GetPropertiedObject(L, 1);
    // An object without a property map simply has no such property, so this is false and not an
    // error.
    if (!object) {
        lua_pushboolean(L, 0);
        return 1;
    }
    CheckLive(L, wrapper);
    // The view takes the length Lua reports, so a zero byte inside the name does not end it.
    const uint32_t hash = StringName::Hash(std::string_view(name, len));
    lua_pushboolean(L, LuaPropertyMap::HasProperty(object, hash));
    return 1;
}

int l_tostring(lua_State* L) {
    lua_getmetatable(L, 1);
    lua_pushliteral(L, "type");
    // A raw read, so no metamethod of the metatype runs. The address printed below is that of the
    // userdata, not of the engine object.
    lua_rawget(L, -2);
    lua_pushfstring(L, "userdata [%s]: %p", lua_tostring(L, -1), lua_touserdata(L, 1));
    return 1;
}

} // namespace

// The block belongs to Lua: the wrapper is built in it by placement new, l_gc runs the destructor
// alone, and Lua frees the memory. Until Register sets the metatype, nothing would run that
// destructor.
void* LuaObjectBase::Allocate(lua_State* L, size_t size) {
    return lua_newuserdata(L, size);
}

void LuaObjectBase::InitRegistries(lua_State* L) {
    PushRegistry(L, "LuaObjectRegistry");
    if (!lua_istable(L, -1)) {
        lua_newtable(L);
        lua_newtable(L);
        // Weak values: an entry here does not keep its userdata alive, and pushing the object
        // again after a collection makes a new wrapper. The persistent registry below is an
        // ordinary table and does hold its userdata.
        lua_pushliteral(L, "v");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_setfield(L, LUA_REGISTRYINDEX, "LuaObjectRegistry");
    }
    lua_pop(L, 1);
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "LuaObjectPersistentRegistry");
    lua_pop(L, 1);
}

bool LuaObjectBase::PushRegistered(lua_State* L, LuaWrappable* object) {
    // Null counts as handled: nil is pushed and the caller returns before it builds a wrapper.
    // When the answer is false, nothing is left on the stack.
    if (!object) {
        lua_pushnil(L);
        return true;
    }
    PushRegistry(L, "LuaObjectRegistry");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

void LuaObjectBase::Register(lua_State* L, LuaObjectBase* wrapper) {
    InitRegistries(L);
    const int userdata = lua_gettop(L);
    LuaWrappable* object = wrapper->GetObject();

    // Promotion to the most derived registered class, over as many levels as
    // apply. The tests outlive a Lua state, so a class this state never made
    // (a state with fewer classes, made later in the same process) is skipped.
    auto& promotions = Promotions();
    // Each round goes one level down. With pairs A to B and B to C registered, a C object pushed
    // as A becomes B, then C, and the loop ends as C has no entry. The pairs must lead downwards;
    // a circle of passing tests would not end.
    for (;;) {
        auto entry = promotions.find(wrapper->m_type);
        if (entry == promotions.end())
            break;
        const char* promoted = nullptr;
        for (const auto& [derived, test] : entry->second)
            if (test(object) && LuaMetaType::GetMetatableFromName(L, derived.c_str())) {
                lua_pop(L, 1);
                // There is no break, so if several tests pass, the last derived name in
                // alphabetical order wins. The pointer stays valid because it points into a key of
                // the static map.
                promoted = derived.c_str();
            }
        if (!promoted)
            break;
        wrapper->m_type = promoted;
    }

    PushRegistry(L, "LuaObjectRegistry");
    lua_pushlightuserdata(L, object);
    lua_pushvalue(L, userdata);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    // lua_setmetatable pops one value, so nil has to stand in when the class has no metatype here.
    if (!LuaMetaType::GetMetatableFromName(L, wrapper->m_type))
        lua_pushnil(L);
    lua_setmetatable(L, userdata);

    // The class's constructor, defined by scripts as "Constructor" or "__init".
    lua_pushnil(L);
    if (lua_getmetatable(L, userdata)) {
        lua_pop(L, 1);
        for (const char* name : {"Constructor", "__init"}) {
            // Drops the nil of the round before, at first the placeholder, so exactly one value
            // lies above the userdata when the loop ends.
            lua_pop(L, 1);
            lua_getmetatable(L, userdata);
            // The metatype's __index is called by hand with the userdata and the name, as Lua does
            // for a missing field, so it has to be callable. "__init" is tried only if
            // "Constructor" gives nil.
            lua_getfield(L, -1, "__index");
            lua_remove(L, -2);
            lua_pushvalue(L, userdata);
            lua_pushstring(L, name);
            cv_lua_checked_call(L, 2, 1);
            if (!lua_isnil(L, -1))
                break;
        }
    }

    if (PropertiedObject* properties = LuaPropertyMap::AsPropertied(object)) {
        lua_newtable(L);
        // The address is stored as a PropertiedObject pointer, which may differ from that of the
        // LuaWrappable part. GetPropertiedObject casts it back to the same type. The table is in
        // place before the constructor runs, so that can already use the properties.
        lua_pushlightuserdata(L, properties);
        lua_setfield(L, -2, "__properties");
        lua_setuservalue(L, userdata);
    }

    // Both branches use up the looked-up value and leave the userdata on top. The call is
    // unprotected: an error in the constructor passes on to whoever pushed the object.
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, userdata);
        lua_call(L, 1, 0);
    } else {
        lua_pop(L, 1);
    }
}

// The strong entry keeps the userdata, and with it the script components in its user value, until
// Deregister, even if no script holds it.
void LuaObjectBase::RegisterPersistent(lua_State* L, LuaObjectBase* wrapper) {
    Register(L, wrapper);
    PushRegistry(L, "LuaObjectPersistentRegistry");
    lua_pushlightuserdata(L, wrapper->GetObject());
    // The stack is now userdata, registry, key, so -3 is the userdata; after this push -3 is the
    // registry.
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// The object comes by value, so it still serves as the key after Release has emptied the wrapper's
// own pointer.
void LuaObjectBase::Deregister(LuaWrappable* object) {
    lua_State* L = State();
    PushRegistry(L, "LuaObjectRegistry");
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        // Without this, a new object allocated at the same address would be given the old
        // userdata.
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);

    PushRegistry(L, "LuaObjectPersistentRegistry");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        if (LuaObjectBase* wrapper = ToWrapper(L, -1))
            wrapper->Release();
        // Scripts may keep the userdata, so the bare property pointer is cleared too. Other fields
        // of the table stay.
        lua_getuservalue(L, -1);
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            lua_setfield(L, -2, "__properties");
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushlightuserdata(L, object);
    lua_pushnil(L);
    // Ends the strong hold; the collector may take the userdata once no script refers to it.
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

LuaObjectBase* LuaObjectBase::ToWrapper(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    // Only the metatypes of classes carry the mark (and the wrapper collector).
    bool isClass = ClassMetaTypes().count(lua_topointer(L, -1)) != 0;
    // Reached for classes of other states and for foreign userdata. The key is the address of a
    // static, which no string key can equal.
    if (!isClass) {
        lua_rawgetp(L, -1, &s_classMark);
        isClass = lua_toboolean(L, -1);
        lua_pop(L, 1);
    }
    // The metatable must be popped before the index is used again: a relative one, such as the -1
    // from Deregister, means the userdata only at the height the stack had on entry.
    lua_pop(L, 1);
    return isClass ? static_cast<LuaObjectBase*>(lua_touserdata(L, index)) : nullptr;
}

// Raises for a foreign value, a dead object or a wrong class, in that order, so the result is not
// null.
LuaWrappable* LuaObjectBase::CheckFromLua(lua_State* L, int index, const char* type) {
    LuaObjectBase* wrapper = CheckWrapper(L, index);
    LuaWrappable* object = CheckLive(L, wrapper);
    if (!Isa(L, wrapper, type))
        luaL_error(L, "Object on stack has type %s which can not be used as type %s\n", wrapper->m_type,
                   type);
    return object;
}

// The quiet counterpart of CheckFromLua: the same three tests, but a failure gives null.
LuaWrappable* LuaObjectBase::GetFromLua(lua_State* L, int index, const char* type) {
    LuaObjectBase* wrapper = ToWrapper(L, index);
    if (!wrapper || !wrapper->GetObject() || !Isa(L, wrapper, type))
        return nullptr;
    return wrapper->GetObject();
}

bool LuaObjectBase::Isa(lua_State* L, const LuaObjectBase* wrapper, const char* type) {
    // An exact match is settled without touching Lua; the walk is for parents.
    if (wrapper->m_type == type || std::strcmp(wrapper->m_type, type) == 0)
        return true;
    ParentWalkRefs& refs = WalkRefs();
    // The references are taken on the first walk. If the metatypes table is absent, nothing is
    // stored and the next call looks again.
    if (refs.metaTypes == LUA_NOREF) {
        // Classes are made in the game's state only.
        if (!IsGameState(L))
            return false;
        lua_getfield(L, LUA_REGISTRYINDEX, "LuaMetaTypes");
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        refs.metaTypes = RefOf(L);
        lua_pushliteral(L, "parent");
        refs.parentKey = RefOf(L);
    }
    const int top = lua_gettop(L);
    // From here top + 1 is the metatypes table, top + 2 the key "parent" and top + 3 the class
    // name the walk has reached.
    lua_rawgeti(L, LUA_REGISTRYINDEX, refs.metaTypes);
    lua_rawgeti(L, LUA_REGISTRYINDEX, refs.parentKey);
    auto name = refs.typeNames.find(wrapper->m_type);
    if (name == refs.typeNames.end()) {
        lua_pushstring(L, wrapper->m_type);
        name = refs.typeNames.emplace(wrapper->m_type, RefOf(L)).first;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, name->second);
    bool found = false;
    // Each round swaps the name for its metatype, then that for the parent's name. For type C
    // below B below A and the question "A", round one reaches B and round two finds A. The limit
    // of 1000 ends a walk whose parents form a circle.
    for (int steps = 0; steps < 1000; ++steps) {
        lua_rawget(L, top + 1);
        // A name without a metatype ends the walk with false.
        if (!lua_istable(L, -1))
            break;
        lua_pushvalue(L, top + 2);
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (lua_type(L, -1) != LUA_TSTRING)
            break;
        if (std::strcmp(lua_tostring(L, -1), type) == 0) {
            found = true;
            break;
        }
    }
    lua_settop(L, top);
    return found;
}

void LuaObjectBase::CreateClass(const char* type, const char* parent, const luaL_Reg* methods,
                                const luaL_Reg* attrs, const luaL_Reg* metamethods) {
    lua_State* L = State();
    InitRegistries(L);
    LuaMetaType metaType(type, parent ? parent : "");
    metaType.CreateMetaType(L, true);
    if (attrs) {
        lua_getfield(L, -1, "attrs");
        luaL_setfuncs(L, attrs, 0);
        lua_pop(L, 1);
    }
    if (methods) {
        lua_getfield(L, -1, "methods");
        luaL_setfuncs(L, methods, 0);
        lua_pop(L, 1);
    }
    // These go straight into the metatype, before FinishClass: a __tostring given here is kept, a
    // __gc is replaced.
    if (metamethods)
        luaL_setfuncs(L, metamethods, 0);
    lua_pop(L, 1);
    FinishClass(metaType);
}

void LuaObjectBase::FinishClass(LuaMetaType& metaType) {
    lua_State* L = metaType.GetLuaState();
    InitRegistries(L);
    metaType.GetMetatable();
    const int meta = lua_gettop(L);

    // On true, the code counts on a table and a key lying on the stack, under which the methods
    // table is then stored. The built-in methods are added in this branch and replace methods of
    // the same name.
    if (Lua::GetOrCreateCoreImport(L, metaType.GetTypeName().c_str())) {
        lua_getfield(L, meta, "methods");
        const luaL_Reg builtins[] = {
            {"exists", l_exists},       {"isa", l_isa},         {"setprop", l_setprop},
            {"unsetprop", l_unsetprop}, {"hasprop", l_hasprop}, {nullptr, nullptr},
        };
        luaL_setfuncs(L, builtins, 0);
        lua_rawset(L, -3);
    }
    lua_settop(L, meta);

    lua_pushliteral(L, "__tostring");
    lua_rawget(L, meta);
    if (lua_isnil(L, -1)) {
        lua_pushcfunction(L, l_tostring);
        lua_setfield(L, meta, "__tostring");
    }
    lua_pop(L, 1);
    lua_pushcfunction(L, l_gc);
    // Lua marks a userdata for finalisation when its metatable is set, so __gc has to be in the
    // metatype before the first object receives it.
    lua_setfield(L, meta, "__gc");
    lua_pushboolean(L, 1);
    lua_rawsetp(L, meta, &s_classMark);
    if (IsGameState(L))
        ClassMetaTypes().insert(lua_topointer(L, meta));
    lua_pop(L, 1);
}

void LuaObjectBase::CreateObject(const luaL_Reg* methods, const luaL_Reg* attrs, const luaL_Reg* metamethods,
                                 bool protect) {
    lua_State* L = State();
    LuaMetaType metaType;
    metaType.CreateMetaType(L, true);
    if (methods) {
        lua_getfield(L, -1, "methods");
        AddFunctions(L, methods, protect);
        lua_pop(L, 1);
    }
    if (attrs) {
        lua_getfield(L, -1, "attrs");
        AddFunctions(L, attrs, protect);
        lua_pop(L, 1);
    }
    if (metamethods)
        AddFunctions(L, metamethods, protect);
    lua_pop(L, 1);
    metaType.CreateObject();
    if (protect)
        LuaRights::WithholdModule(L, -1);
}

// Fills the table on top of the stack, up to the entry with a null name; a null list adds nothing.
void LuaObjectBase::AddFunctions(lua_State* L, const luaL_Reg* functions, bool protect) {
    for (; functions && functions->name; ++functions) {
        lua_pushstring(L, functions->name);
        lua_pushcfunction(L, functions->func);
        if (protect)
            lua_pushcclosure(L, cv_lua_game_only, 1);
        lua_rawset(L, -3);
    }
}

void LuaObjectBase::RegisterPromotion(const char* baseType, const char* derivedType, PromotionTest test) {
    // Registering the same pair again replaces its test. The map belongs to the process and is not
    // cleared by ForgetClasses.
    Promotions()[baseType][derivedType] = test;
}

bool LuaObjectBase::PushComponentTable(lua_State* L, LuaWrappable* object) {
    PushRegistry(L, "LuaObjectRegistry");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    // Leaves just the value looked up, so each failure below has a single pop to make.
    lua_remove(L, -2);
    if (lua_type(L, -1) != LUA_TUSERDATA) {
        lua_pop(L, 1);
        return false;
    }
    lua_getuservalue(L, -1);
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

void LuaObjectBase::ForgetClasses() {
    ClassMetaTypes().clear();
    // The references are dropped without luaL_unref since their registry is about to go. Kept, the
    // same numbers could name other values in a later state.
    WalkRefs() = ParentWalkRefs();
}

// Does not look for the class mark; the methods here run CheckWrapper first. Null means no table,
// no map or one cleared by Deregister.
PropertiedObject* LuaObjectBase::GetPropertiedObject(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA)
        return nullptr;
    lua_getuservalue(L, index);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    lua_getfield(L, -1, "__properties");
    void* pointer = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 2);
    return static_cast<PropertiedObject*>(pointer);
}

int LuaObjectBase::l_gc(lua_State* L) {
    // The virtual destructor does what each kind of wrapper needs: an owned object is deleted, a
    // shared one loses a reference, an engine-owned one is disconnected from its deletion signal.
    CheckWrapper(L, 1)->~LuaObjectBase();
    // Finalised once: a wrapper without its metatable is no wrapper.
    lua_pushnil(L);
    lua_setmetatable(L, 1);
    return 0;
}
