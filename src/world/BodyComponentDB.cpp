/*
 * Keeps the tables behind the component registry, looks entries up in them and empties them at
 * shutdown. A pool can be reached by type id, name or index, but s_poolsByType is its owner, as
 * s_serializers is the serializers'. A lookup by name answers null for an unknown name, whereas a
 * missing type ends the program.
 */
#include "world/BodyComponentDB.h"

#include "core/Log.h"
#include "world/ShieldsComponent.h"

std::map<uint64_t, BodyComponentDB::PoolBase*> BodyComponentDB::s_poolsByType;
std::map<std::string, BodyComponentDB::SerializerBase*> BodyComponentDB::s_serializers;
std::map<std::string, BodyComponentDB::PoolBase*> BodyComponentDB::s_poolsByName;
std::vector<BodyComponentDB::PoolBase*> BodyComponentDB::s_pools;
uint64_t BodyComponentDB::s_nextPoolIndex = 0;

void BodyComponentDB::Init() {
    // The shields of ships are a class of the scene graph, which cannot
    // register them itself.
    RegisterComponent<Shields>("Shields");
}

void BodyComponentDB::NotRegistered(const char* typeName) {
    Log::Fatal("No body component pool for the class {}: start-up did not register it", typeName);
}

void BodyComponentDB::Uninit() {
    // These two tables borrow their pointers, and RegisterSerializer may list one pool under a
    // second name, so deleting through them could free it twice.
    s_pools.clear();
    s_poolsByName.clear();
    for (auto& [name, serializer] : s_serializers)
        delete serializer;
    s_serializers.clear();
    for (auto& [id, pool] : s_poolsByType)
        delete pool;
    s_poolsByType.clear();
    s_nextPoolIndex = 0;
}

BodyComponentDB::PoolBase* BodyComponentDB::GetPoolBase(const std::string& name) {
    auto it = s_poolsByName.find(name);
    return it == s_poolsByName.end() ? nullptr : it->second;
}

BodyComponentDB::SerializerBase* BodyComponentDB::GetSerializer(const std::string& name) {
    auto it = s_serializers.find(name);
    return it == s_serializers.end() ? nullptr : it->second;
}
