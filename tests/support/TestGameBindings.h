#pragma once

#include <functional>
#include <vector>

#include "lua/LuaGameBindings.h"

// The game's bindings as a test's Lua state has them: each point of the
// state's start-up and shutdown runs what the test listed for it, in order;
// nothing by default (the Lua runtime alone). The lists are read when each
// point is reached, so a fixture may fill them after Lua::Init and before
// Lua::InitModules. Must outlive the state.
class TestGameBindings final : public Lua::GameBindings {
public:
    using Registration = std::function<void(lua_State*)>;

    // The Lua runtime alone, for tests of the libraries below the bindings.
    static const TestGameBindings& None() {
        static const TestGameBindings none;
        return none;
    }

    void RegisterStartupModules(lua_State* L) const override { Run(startupModules, L); }
    void RegisterClasses(lua_State* L) const override { Run(classes, L); }
    void RegisterFirstModules(lua_State* L) const override { Run(firstModules, L); }
    void RegisterModules(lua_State* L) const override { Run(modules, L); }
    void StartServices() const override {
        for (const auto& start : services)
            start();
    }
    void StopServices(lua_State* L) const override { Run(stopServices, L); }

    std::vector<Registration> startupModules;
    std::vector<Registration> classes;
    std::vector<Registration> firstModules;
    std::vector<Registration> modules;
    std::vector<std::function<void()>> services;
    std::vector<Registration> stopServices;

private:
    static void Run(const std::vector<Registration>& registrations, lua_State* L) {
        for (const auto& registration : registrations)
            registration(L);
    }
};
