#include "world/BodyComponentDB.h"

#include "world/ShieldsComponent.h"

std::map<uint64_t, BodyComponentDB::PoolBase*> BodyComponentDB::s_poolsByType;
std::map<std::string, BodyComponentDB::SerializerBase*> BodyComponentDB::s_serializers;
std::map<std::string, BodyComponentDB::PoolBase*> BodyComponentDB::s_poolsByName;
std::vector<BodyComponentDB::PoolBase*> BodyComponentDB::s_pools;
uint64_t BodyComponentDB::s_nextPoolIndex = 0;

std::vector<BodyComponentDB::InitFunction>& BodyComponentDB::InitFunctions() {
    // Made on first use: static initialisers of other files may register
    // before this file's statics exist.
    static std::vector<InitFunction> functions;
    return functions;
}

namespace {

// The shields of ships, a class of the scene graph, are registered here: this
// file is linked wherever the registry is used, so the registration is too.
const bool s_shieldsRegistered =
    BodyComponentDB::RegisterInitFunction([] { BodyComponentDB::RegisterComponent<Shields>("Shields"); });

} // namespace

bool BodyComponentDB::RegisterInitFunction(InitFunction fn) {
    InitFunctions().push_back(fn);
    return true;
}

void BodyComponentDB::Init() {
    for (InitFunction fn : InitFunctions())
        fn();
}

void BodyComponentDB::Uninit() {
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
