#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>

#include <lua.hpp>
#include <nlohmann/json.hpp>
#include <sigc++/sigc++.h>

#include "core/DeleteEmitter.h"
#include "core/LuaWrappable.h"
#include "core/RefCounted.h"
#include "lua/LuaManager.h"
#include "lua/LuaRef.h"

class LuaMetaType;
class PropertiedObject;

// Engine objects reach the scripts as full userdata holding a wrapper. The
// registries map an object's pointer to its userdata, so one object has one
// userdata while it lives; classes are metatypes whose methods table is
// published in "CoreImports".
class LuaObjectBase {
public:
    using PromotionTest = bool (*)(LuaWrappable* object);
    using SerializerFunction = bool (*)(lua_State* L, nlohmann::json& out);
    using DeserializerFunction = bool (*)(lua_State* L, const nlohmann::json& in);
    struct SerializerPair {
        SerializerFunction serialize = nullptr;
        DeserializerFunction deserialize = nullptr;
    };

    virtual ~LuaObjectBase() = default;
    // The wrapped object, or null once it is gone.
    virtual LuaWrappable* GetObject() const = 0;
    virtual void Release() {}

    const char* GetType() const { return m_type; }

    static void Deregister(LuaWrappable* object);

    // Class checks on the value at a stack index of a thread: a C function
    // passes its own state, which is a coroutine's when a script calls it
    // from one. The forms without a state read the game's main thread, for
    // callers outside any C function.
    static LuaWrappable* CheckFromLua(lua_State* L, int index, const char* type);
    static LuaWrappable* GetFromLua(lua_State* L, int index, const char* type);
    static LuaWrappable* CheckFromLua(int index, const char* type) {
        return CheckFromLua(State(), index, type);
    }
    static LuaWrappable* GetFromLua(int index, const char* type) { return GetFromLua(State(), index, type); }
    // The wrapper of a userdata made by the object model, or null for any other
    // value (a value type, a read-only table, a script's userdata).
    static LuaObjectBase* ToWrapper(lua_State* L, int index);
    // The walk along the parents reads the metatypes of the state L belongs to.
    static bool Isa(lua_State* L, const LuaObjectBase* wrapper, const char* type);
    static bool Isa(const LuaObjectBase* wrapper, const char* type) { return Isa(State(), wrapper, type); }

    static void CreateClass(const char* type, const char* parent, const luaL_Reg* methods,
                            const luaL_Reg* attrs, const luaL_Reg* metamethods);
    static void FinishClass(LuaMetaType& metaType);
    // Pushes a new module object; a protected one is withheld from mods'
    // scripts (LuaSandbox) and its functions refuse mods' callers.
    static void CreateObject(const luaL_Reg* methods, const luaL_Reg* attrs, const luaL_Reg* metamethods,
                             bool protect = false);
    static void AddFunctions(lua_State* L, const luaL_Reg* functions, bool protect);

    static void RegisterPromotion(const char* baseType, const char* derivedType, PromotionTest test);
    static void RegisterSerializer(const char* type, SerializerPair pair);

    // The userdata on top of the stack through its class's serializer.
    static bool SerializeComponent(lua_State* L, nlohmann::json& out);
    static bool DeserializeComponent(lua_State* L, const nlohmann::json& in);
    // Pushes the table of an object's script components (the user value of
    // its registered userdata), or answers false with nothing pushed.
    static bool PushComponentTable(lua_State* L, LuaWrappable* object);

    static void InitRegistries(lua_State* L);
    // Called before the game's state closes.
    static void ForgetClasses();
    static PropertiedObject* GetPropertiedObject(lua_State* L, int index);

    static int l_gc(lua_State* L);

protected:
    explicit LuaObjectBase(const char* type) : m_type(type) {}

    static lua_State* State() { return Lua::manager->GetLuaState(); }
    // These push onto (and call the constructor on) the given thread.
    static void* Allocate(lua_State* L, size_t size);
    static bool PushRegistered(lua_State* L, LuaWrappable* object);
    // The wrapper's userdata is on top of the stack; it stays there.
    static void Register(lua_State* L, LuaObjectBase* wrapper);
    static void RegisterPersistent(lua_State* L, LuaObjectBase* wrapper);

private:
    const char* m_type;
};

template <typename T>
class LuaObject : public LuaObjectBase {
public:
    // Lua class name and parent class name (null for a root class); each
    // binding defines them for its class.
    static const char* s_type;
    static const char* s_inherit;

    // Pushes an object the engine owns (it announces its deletion) or a
    // reference-counted one; null pushes nil.
    static void PushToLua(lua_State* L, T* object);
    // Pushes a copy of a value; a new userdata every time.
    static void PushToLua(lua_State* L, const T& value);
    // Hands ownership of the object to Lua.
    static void PushOwnedToLua(lua_State* L, T* object);
    // Pushes a component of a body, forgotten by Deregister when it is removed.
    static void PushComponentToLua(lua_State* L, T* object);

    static T* CheckFromLua(lua_State* L, int index) {
        return Cast(LuaObjectBase::CheckFromLua(L, index, s_type));
    }
    static T* GetFromLua(lua_State* L, int index) {
        return Cast(LuaObjectBase::GetFromLua(L, index, s_type));
    }

    // The same on the game's main thread, for callers outside any C function
    // (a C function passes its own state: it may run in a coroutine).
    static void PushToLua(T* object) { PushToLua(State(), object); }
    static void PushToLua(const T& value) { PushToLua(State(), value); }
    static void PushOwnedToLua(T* object) { PushOwnedToLua(State(), object); }
    static void PushComponentToLua(T* object) { PushComponentToLua(State(), object); }
    static T* CheckFromLua(int index) { return CheckFromLua(State(), index); }
    static T* GetFromLua(int index) { return GetFromLua(State(), index); }

    // Defined by each class's binding.
    static void RegisterClass();
    // The shared part of RegisterClass: the class and its promotion from the parent.
    static void CreateClassWithPromotion(const luaL_Reg* methods, const luaL_Reg* attrs,
                                         const luaL_Reg* metamethods = nullptr) {
        CreateClass(s_type, s_inherit, methods, attrs, metamethods);
        if (s_inherit)
            RegisterPromotion(s_inherit, s_type,
                              [](LuaWrappable* o) { return dynamic_cast<T*>(o) != nullptr; });
    }

protected:
    LuaObject() : LuaObjectBase(s_type) {}
    friend class LuaObjectBase;

private:
    // The object as a T, or null. An object of exactly the class T (the
    // common case) needs no search through the class graph. Otherwise the
    // answer depends only on the object's dynamic type and on where its
    // LuaWrappable part sits in it, so the last search is remembered by those
    // two. type_info objects are compared by address: a copy of one in
    // another library only costs a full search.
    static T* Cast(LuaWrappable* object) {
        if (!object)
            return nullptr;
        const std::type_info* type = &typeid(*object);
        if constexpr (requires { static_cast<T*>(object); }) {
            if (type == &typeid(T))
                return static_cast<T*>(object);
        }
        struct LastCast {
            const std::type_info* type = nullptr;
            std::ptrdiff_t wrappableAt = 0;
            std::ptrdiff_t resultAt = -1; // -1: not a T
        };
        static thread_local LastCast last;
        char* whole = static_cast<char*>(dynamic_cast<void*>(object));
        const std::ptrdiff_t wrappableAt = reinterpret_cast<char*>(object) - whole;
        if (last.type != type || last.wrappableAt != wrappableAt) {
            T* cast = dynamic_cast<T*>(object);
            last = {type, wrappableAt, cast ? reinterpret_cast<char*>(cast) - whole : -1};
        }
        return last.resultAt < 0 ? nullptr : std::launder(reinterpret_cast<T*>(whole + last.resultAt));
    }
};

template <typename T>
class LuaCoreObject final : public LuaObject<T> {
public:
    explicit LuaCoreObject(T* object) : m_object(object) {
        m_connection =
            object->DeleteEmitter::onDelete.connect(sigc::mem_fun(*this, &LuaCoreObject::OnDelete));
    }
    ~LuaCoreObject() override { m_connection.disconnect(); }
    LuaWrappable* GetObject() const override { return m_object; }
    void Release() override {
        m_connection.disconnect();
        m_object = nullptr;
    }

private:
    void OnDelete() {
        LuaObjectBase::Deregister(m_object);
        m_object = nullptr;
    }
    T* m_object;
    sigc::connection m_connection;
};

template <typename T>
class LuaSharedObject final : public LuaObject<T> {
public:
    explicit LuaSharedObject(T* object) : m_object(object) {}
    LuaWrappable* GetObject() const override { return m_object.Get(); }

private:
    RefCountedPtr<T> m_object;
};

template <typename T>
class LuaOwnObject final : public LuaObject<T> {
public:
    explicit LuaOwnObject(T* object) : m_object(object) {}
    ~LuaOwnObject() override { delete m_object; }
    LuaWrappable* GetObject() const override { return m_object; }

private:
    T* m_object;
};

template <typename T>
class LuaCopyObject final : public LuaObject<T> {
public:
    LuaCopyObject(T* copy, LuaRef ref) : m_copy(copy), m_ref(std::move(ref)) {}
    ~LuaCopyObject() override {
        m_copy->~T();
        m_copy = nullptr;
        m_ref.Unref();
    }
    LuaWrappable* GetObject() const override { return m_copy; }

private:
    T* m_copy;
    LuaRef m_ref;
};

template <typename T>
class LuaComponentObject final : public LuaObject<T> {
public:
    explicit LuaComponentObject(T* object) : m_object(object) {}
    LuaWrappable* GetObject() const override { return m_object; }
    void Release() override { m_object = nullptr; }

private:
    T* m_object;
};

template <typename T>
void LuaObject<T>::PushToLua(lua_State* L, T* object) {
    if (PushRegistered(L, object))
        return;
    if constexpr (std::is_base_of_v<RefCounted, T>) {
        auto* wrapper = new (Allocate(L, sizeof(LuaSharedObject<T>))) LuaSharedObject<T>(object);
        Register(L, wrapper);
    } else {
        static_assert(std::is_base_of_v<DeleteEmitter, T>,
                      "an engine-owned object must announce its deletion");
        auto* wrapper = new (Allocate(L, sizeof(LuaCoreObject<T>))) LuaCoreObject<T>(object);
        RegisterPersistent(L, wrapper);
    }
}

template <typename T>
void LuaObject<T>::PushToLua(lua_State* L, const T& value) {
    void* wrapperMemory = Allocate(L, sizeof(LuaCopyObject<T>));
    T* copy = new (lua_newuserdata(L, sizeof(T))) T(value);
    LuaRef ref(L, -1);
    lua_pop(L, 1);
    auto* wrapper = new (wrapperMemory) LuaCopyObject<T>(copy, std::move(ref));
    Register(L, wrapper);
}

template <typename T>
void LuaObject<T>::PushOwnedToLua(lua_State* L, T* object) {
    if (PushRegistered(L, object))
        return;
    auto* wrapper = new (Allocate(L, sizeof(LuaOwnObject<T>))) LuaOwnObject<T>(object);
    Register(L, wrapper);
}

template <typename T>
void LuaObject<T>::PushComponentToLua(lua_State* L, T* object) {
    if (PushRegistered(L, object))
        return;
    auto* wrapper = new (Allocate(L, sizeof(LuaComponentObject<T>))) LuaComponentObject<T>(object);
    RegisterPersistent(L, wrapper);
}
