/*
 * Fills in a system's identity from its sector record, then lets a hand-made definition override
 * it and supply the bodies. The sector stage has to run first, because the custom stage replaces
 * the name only when the definition has one. Its result goes into the shared flags, where
 * hasCustomBodies makes the random star stage step aside.
 */
#include "core/Log.h"
#include "galaxy/CustomSystemRegistry.h"
#include "galaxy/Galaxy.h"
#include "galaxy/StarSystemGenerators.h"

bool StarSystemFromSectorGenerator::Run(Random&, RefCountedPtr<Galaxy> galaxy,
                                        RefCountedPtr<const Sector> sector,
                                        RefCountedPtr<StarSystem::GeneratorAPI> system,
                                        SystemGenerationFlags*) {
    const Sector::SystemRecord& record = sector->systems[system->GetPath().systemIndex];
    system->pos = record.pos;
    system->faction = galaxy->GetFactions().FindOwningFaction(record);
    system->seed = record.seed;
    system->name = record.name;
    system->otherNames = record.otherNames;
    system->explored = record.explored;
    system->exploredTime = record.exploredTime;
    return true;
}

bool StarSystemCustomGenerator::Run(Random&, RefCountedPtr<Galaxy>, RefCountedPtr<const Sector> sector,
                                    RefCountedPtr<StarSystem::GeneratorAPI> system,
                                    SystemGenerationFlags* flags) {
    system->isCustom = false;
    system->hasCustomBodies = false;
    const uint32_t index = system->GetPath().systemIndex;
    // Without a definition the flag is left as it was, and the random stage goes on to make the
    // bodies.
    if (index < sector->systems.size() && sector->systems[index].customSys)
        flags->hasCustomBodies = ApplyCustomSystem(system, sector->systems[index].customSys);
    return true;
}

// Returns whether bodies were supplied. A definition without a root still sets names, politics and
// seed, then returns false so that the bodies are generated at random.
bool StarSystemCustomGenerator::ApplyCustomSystem(RefCountedPtr<StarSystem::GeneratorAPI> system,
                                                  const CustomSystem* custom) {
    system->isCustom = true;
    system->hasCustomBodies = false;
    system->seed = custom->seed;
    system->numStars = custom->numStars;
    system->pos = custom->pos;
    system->otherNames = custom->otherNames;
    if (!custom->name.empty())
        system->name = custom->name;
    if (!custom->shortDesc.empty())
        system->shortDesc = custom->shortDesc;
    if (!custom->longDesc.empty())
        system->longDesc = custom->longDesc;
    system->polit.govType = custom->govType;
    system->polit.lawlessness = custom->lawlessness;
    if (!custom->root)
        return false;

    system->hasCustomBodies = true;
    SystemBody* root = system->NewBody();
    static_cast<SystemBodyData&>(*root) = *custom->root;
    root->parent = nullptr;
    root->isCustom = true;
    system->rootBody.Reset(root);
    CustomGetKidsOf(system, root, custom->root->children);
    // Collected only once the tree is complete, so bodies left out on the way down are not listed.
    for (const RefCountedPtr<SystemBody>& body : system->bodies)
        if (body->GetSuperType() == SUPERTYPE_STAR)
            system->stars.push_back(body.Get());
    return true;
}

void StarSystemCustomGenerator::CustomGetKidsOf(
    RefCountedPtr<StarSystem::GeneratorAPI> system, SystemBody* parent,
    const std::vector<std::unique_ptr<CustomSystemBody>>& children) {
    // This must come before the children are built, since their orbits read the parent's mass.
    // Types past STAR_SM_BH are in Earth masses, so 332998 of them add 1 to the total.
    if (parent->type == SystemBody::GRAVPOINT && !children.empty()) {
        // A pair's centre carries its members' total mass, in solar masses.
        fixed total;
        for (const auto& child : children)
            total +=
                child->type > SystemBody::STAR_SM_BH ? child->mass / fixed::FromInt(332998) : child->mass;
        parent->mass = total;
    }
    for (const auto& child : children) {
        SystemBody* body = system->NewBody();
        body->parent = parent;
        body->isCustom = true;
        static_cast<SystemBodyData&>(*body) = *child;
        // Needs the parent link and the copied data: without a parent the body would be pinned to
        // the origin.
        body->SetOrbitFromParameters();
        body->SetAtmFromParameters();

        // The registry refuses such definitions; one added around it loses
        // the body rather than ending the program.
        if (const std::string problem = OrbitClearanceProblem(*body, parent->GetRadius()); !problem.empty()) {
            Log::Warning("Custom system {}: {}; the body is left out", system->name, problem);
            // Drops the right body only while it is the newest one, so this check must stay ahead
            // of the recursion. Its children are skipped along with it.
            system->bodies.pop_back();
            continue;
        }
        if (body->GetSuperType() == SUPERTYPE_STARPORT)
            system->AddSpaceStation(body);
        parent->children.push_back(body);
        body->PickAtmosphere();
        CustomGetKidsOf(system, body, child->children);
    }
}
