/*
 * Keeps the state that autopilot commands share and passes work down a chain of commands, each
 * owning at most one child. Loading takes two passes: LoadFromJson builds the chain with body
 * indices only, then PostLoadFixupFor turns the indices into pointers, parent before child. Until
 * the second pass has succeeded m_body and m_prop are null, so a loaded command must not be
 * stepped before it. Stepping goes through TimeStepUpdate, which sets the context that RunChild
 * hands on to the child.
 */
#include "ship/AICommand.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "core/EnumTables.h"
#include "core/PhysicsRate.h"
#include "core/SavedGameCorruptException.h"
#include "ship/AICmdDock.h"
#include "ship/AICmdFlyAround.h"
#include "ship/AICmdFlyTo.h"
#include "ship/AICmdFormation.h"
#include "ship/AICmdHoldPosition.h"
#include "ship/AICmdKamikaze.h"
#include "ship/AICmdKill.h"
#include "ship/Propulsion.h"
#include "world/DynamicBody.h"
#include "world/Space.h"

// The script tables and the C++ enums are written separately; comparing the last entry of each
// stops the build when the two disagree there.
static_assert(EnumTables::ValueOf(EnumTables::ShipAIError, "ORBIT_IMPOSSIBLE") ==
              int(ShipAIError::ORBIT_IMPOSSIBLE));
static_assert(EnumTables::ValueOf(EnumTables::ShipAICmdName, "CMD_FORMATION") ==
              int(ShipAICmdName::CMD_FORMATION));

using nlohmann::json;

namespace {

// How deep the command being read is nested: saves load on a worker thread.
thread_local int t_loadDepth = 0;

struct DepthGuard {
    DepthGuard() {
        if (++t_loadDepth > AICommand::kMaxSavedDepth) {
            // A constructor that throws gets no destructor call, so the count is taken back by
            // hand; otherwise each refused save would leave this thread one level deeper for good.
            --t_loadDepth;
            throw SavedGameCorruptException();
        }
    }
    ~DepthGuard() { --t_loadDepth; }
};

} // namespace

AICommand::AICommand(DynamicBody* body, ShipAICmdName name) : m_body(body), m_cmdName(name) {
    // A new order clears the error left on the body by an earlier one. The loading constructor has
    // no body yet and leaves the error alone.
    m_body->SetAIError(int(ShipAIError::NONE));
    m_prop = m_body->GetComponent<Propulsion>();
}

AICommand::AICommand(const json& obj, ShipAICmdName name) : m_cmdName(name) {
    const json& common = obj.at("common_ai_command");
    m_bodyIndex = common.at("index_for_body").get<uint32_t>();
    m_isFlyTo = common.at("is_flyto").get<bool>();
    // The child sits inside the "common_ai_command" object, where SaveCommon put it. A child with
    // an unknown command name becomes null and the parent loads without it.
    m_child.reset(LoadFromJson(common));
}

AICommand::~AICommand() = default;

AICommand* AICommand::LoadFromJson(const json& container) {
    if (!container.is_object() || !container.contains("ai_command"))
        return nullptr;
    // The guard must live until the command is built: the constructors called below come back here
    // for their child, so the count equals the nesting. Eight nested commands load, a ninth
    // throws.
    DepthGuard depth;
    const json& obj = container["ai_command"];
    switch (obj.at("common_ai_command").at("command_name").get<int>()) {
    case int(ShipAICmdName::CMD_DOCK):
        return new AICmdDock(obj);
    case int(ShipAICmdName::CMD_FLYTO):
        return new AICmdFlyTo(obj);
    case int(ShipAICmdName::CMD_FLYAROUND):
        return new AICmdFlyAround(obj);
    case int(ShipAICmdName::CMD_KILL):
        return new AICmdKill(obj);
    case int(ShipAICmdName::CMD_KAMIKAZE):
        return new AICmdKamikaze(obj);
    case int(ShipAICmdName::CMD_HOLDPOSITION):
        return new AICmdHoldPosition(obj);
    case int(ShipAICmdName::CMD_FORMATION):
        return new AICmdFormation(obj);
    default:
        return nullptr;
    }
}

void AICommand::GetStatusText(char* buffer) const {
    if (m_child)
        m_child->GetStatusText(buffer);
    else
        std::snprintf(buffer, kStatusTextSize, "AI state unknown");
}

void AICommand::SaveCommon(json& obj, Space* space) const {
    json common = json::object();
    common["command_name"] = int(m_cmdName);
    // Without a Space the index is 0, which ResolveIndex reads as no body, so PostLoadFixup
    // refuses such a command.
    common["index_for_body"] = space ? space->GetIndexForBody(m_body) : 0u;
    common["is_flyto"] = m_isFlyTo;
    if (m_child)
        m_child->SaveToJson(common, space);
    obj["common_ai_command"] = std::move(common);
}

void AICommand::SaveToJson(json& container, Space* space) {
    json obj = json::object();
    SaveCommon(obj, space);
    container["ai_command"] = std::move(obj);
}

Body* AICommand::ResolveIndex(Space* space, uint32_t index) {
    return index == 0 ? nullptr : space->GetBodyByIndex(index);
}

void AICommand::PostLoadFixupFor(Space* space, const Body* owner) {
    // A command keeps its body until it is deleted: it must never hold one
    // that may be deleted before it.
    if (ResolveIndex(space, m_bodyIndex) != owner)
        throw SavedGameCorruptException();
    // This call is virtual, so a derived command's own fixup starts only after the owner check has
    // passed.
    PostLoadFixup(space);
}

void AICommand::PostLoadFixup(Space* space) {
    Body* body = ResolveIndex(space, m_bodyIndex);
    // These checks must come before the static_cast below, which tests nothing itself.
    if (!body || !body->IsType(OBJECT_DYNAMICBODY) || !body->GetComponent<Propulsion>())
        throw SavedGameCorruptException();
    // Only a ship's order rams: every other command steers a ship.
    if (m_cmdName != ShipAICmdName::CMD_KAMIKAZE && !body->IsType(OBJECT_SHIP))
        throw SavedGameCorruptException();
    m_body = static_cast<DynamicBody*>(body);
    m_prop = m_body->GetComponent<Propulsion>();
    // The child is held to the same body as its parent, since m_body is passed on as its owner.
    if (m_child)
        m_child->PostLoadFixupFor(space, m_body);
}

void AICommand::OnDeleted(const Body* body) {
    if (m_child)
        m_child->OnDeleted(body);
}

double AICommand::StepRate() const {
    // Rates are whole; the step's single precision is not.
    return std::round(m_step * kPhysicsRate);
}

bool AICommand::RunChild() {
    if (!m_child)
        return true;
    // Cleared before each step, so a flag left by an earlier step or read from a save does not
    // linger.
    m_child->m_isFlyTo = false;
    // m_context is set by TimeStepUpdate, so RunChild may be called only from within StepCommand.
    const bool finished = m_child->TimeStepUpdate(*m_context);
    if (finished)
        m_child.reset();
    return finished;
}
