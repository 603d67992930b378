#pragma once

#include "galaxy/GalaxyGeneratorStage.h"
#include "galaxy/SystemPath.h"

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>

// The last sector stage: keeps the exploration changes of the running game,
// applies them to every sector it helps build and carries them through the
// save game.
class SectorPersistenceGenerator : public SectorGeneratorStage {
public:
    explicit SectorPersistenceGenerator(int32_t version);

    bool Run(Random& rng, const RefCountedPtr<Galaxy>& galaxy, const RefCountedPtr<Sector>& sector,
             SectorGenerationFlags* flags) override;
    void ToJson(nlohmann::json& json, RefCountedPtr<Galaxy> galaxy) override;
    void FromJson(const nlohmann::json& json, RefCountedPtr<Galaxy> galaxy) override;

    // The date code a game time is stored as: (year * 16 + month) * 32 + day.
    static int32_t DateCode(double gameTime);
    // Midnight of a date code's day, in game time.
    static double GameTimeOf(int32_t code);

private:
    // Shared with the handlers connected to the sectors: a sector may outlive
    // the stage, and its reports are then dropped. Workers building sectors
    // read the map while the main thread changes it, hence the lock.
    struct State {
        std::shared_mutex lock;
        // 0: explored at start; above 0: explored by the player on that date.
        std::map<SystemPath, int32_t> explored;
    };

    int32_t m_version;
    std::shared_ptr<State> m_state;
};
