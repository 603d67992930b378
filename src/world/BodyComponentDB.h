#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/BlockPool.h"
#include "lua/LuaObject.h"

class Body;
class Space;

// The fixed 64-bit type id of a component class: its kComponentTypeId, or a
// specialisation for a class of a lower library that cannot name one.
template <typename T>
struct ComponentTypeId {
    static constexpr uint64_t value = T::kComponentTypeId;
};

// The registry of body components: one pool per component class, keyed by
// the class's fixed type id (ComponentTypeId<T>), found by name and index.
// Start-up makes the world's pools with Init, then the higher libraries
// register theirs in a fixed order (the order gives the pools' indices);
// Uninit frees every pool at shutdown (no body may exist then). Main thread
// only.
class BodyComponentDB {
public:
    class SerializerBase {
    public:
        virtual ~SerializerBase() = default;
        virtual void toJson(Body* body, nlohmann::json& obj, Space* space) = 0;
        virtual void fromJson(Body* body, const nlohmann::json& obj, Space* space) = 0;
    };

    class LuaInterfaceBase {
    public:
        virtual ~LuaInterfaceBase() = default;
        virtual void PushToLua(Body* body) = 0;
        virtual void DeregisterComponent(Body* body) = 0;
    };

    class PoolBase {
    public:
        PoolBase(uint64_t index, uint64_t typeId, std::string name)
            : index(index), typeId(typeId), name(std::move(name)) {}
        virtual ~PoolBase() { delete luaInterface; }
        virtual void DeleteComponent(Body* body) = 0;

        uint64_t index;
        uint64_t typeId;
        SerializerBase* serializer = nullptr;
        LuaInterfaceBase* luaInterface = nullptr;
        std::string name;
    };

    template <typename T>
    class Pool final : public PoolBase {
    public:
        using PoolBase::PoolBase;
        void DeleteComponent(Body* body) override {
            if (luaInterface)
                luaInterface->DeregisterComponent(body);
            components.erase(body);
        }
        // The nodes lie in the order the components were made: a step
        // visits the ships' in that order.
        std::map<const Body*, T, std::less<const Body*>, PoolAllocator<std::pair<const Body* const, T>>>
            components;
    };

    template <typename T>
    class Serializer : public SerializerBase {
    public:
        explicit Serializer(Pool<T>* pool) : m_pool(pool) {}
        void toJson(Body* body, nlohmann::json& obj, Space* space) override {
            m_pool->components.at(body).SaveToJson(obj, space);
        }
        void fromJson(Body* body, const nlohmann::json& obj, Space* space) override;

    private:
        Pool<T>* m_pool;
    };

    template <typename T>
    class LuaInterface : public LuaInterfaceBase {
    public:
        explicit LuaInterface(Pool<T>* pool) : m_pool(pool) {}
        void PushToLua(Body* body) override {
            LuaObject<T>::PushComponentToLua(&m_pool->components.at(body));
        }
        void DeregisterComponent(Body* body) override {
            LuaObjectBase::Deregister(&m_pool->components.at(body));
        }

    private:
        Pool<T>* m_pool;
    };

    // Makes the world's own pool, the shields' (index 0).
    static void Init();
    static void Uninit();

    template <typename T>
    static void RegisterComponent(const std::string& name) {
        auto* pool = new Pool<T>(s_nextPoolIndex++, ComponentTypeId<T>::value, name);
        s_poolsByType.emplace(ComponentTypeId<T>::value, pool);
        s_poolsByName.emplace(name, pool);
        s_pools.push_back(pool);
    }
    template <typename T>
    static bool RegisterSerializer(std::string name) {
        Pool<T>* pool = GetPool<T>();
        if (name.empty())
            name = pool->name;
        auto* serializer = new Serializer<T>(pool);
        pool->serializer = serializer;
        if (!s_serializers.emplace(name, serializer).second) {
            // The name is taken: the pool keeps the serializer, which the
            // registry would otherwise never free.
            pool->serializer = nullptr;
            delete serializer;
        }
        s_poolsByName.emplace(name, pool);
        return true;
    }
    template <typename T>
    static void RegisterLuaInterface() {
        Pool<T>* pool = GetPool<T>();
        if (!pool->luaInterface)
            pool->luaInterface = new LuaInterface<T>(pool);
    }

    // The pool of T; a T that start-up did not register ends the program
    // with a message naming it.
    template <typename T>
    static Pool<T>* GetPool() {
        const auto it = s_poolsByType.find(ComponentTypeId<T>::value);
        if (it == s_poolsByType.end())
            NotRegistered(typeid(T).name());
        return static_cast<Pool<T>*>(it->second);
    }
    static PoolBase* GetPoolBase(const std::string& name);
    static PoolBase* GetPoolByIndex(uint64_t index) {
        return index < s_pools.size() ? s_pools[index] : nullptr;
    }
    static SerializerBase* GetSerializer(const std::string& name);

private:
    [[noreturn]] static void NotRegistered(const char* typeName);
    static std::map<uint64_t, PoolBase*> s_poolsByType;
    static std::map<std::string, SerializerBase*> s_serializers;
    static std::map<std::string, PoolBase*> s_poolsByName;
    static std::vector<PoolBase*> s_pools;
    static uint64_t s_nextPoolIndex;
};
