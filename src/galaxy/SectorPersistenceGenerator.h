#pragma once

#include "galaxy/GalaxyGeneratorStage.h"
#include "galaxy/Sector.h"
#include "galaxy/SystemPath.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>

// The last sector stage: keeps the exploration changes of the running game,
// applies them to every sector it helps build and carries them through the
// save game.
class SectorPersistenceGenerator : public SectorGeneratorStage {
public:
    explicit SectorPersistenceGenerator(int32_t version);
    ~SectorPersistenceGenerator() override;
    SectorPersistenceGenerator(const SectorPersistenceGenerator&) = delete;
    SectorPersistenceGenerator& operator=(const SectorPersistenceGenerator&) = delete;

    bool Run(Random& rng, const RefCountedPtr<Galaxy>& galaxy, const RefCountedPtr<Sector>& sector,
             SectorGenerationFlags* flags) override;
    void ToJson(nlohmann::json& json, RefCountedPtr<Galaxy> galaxy) override;
    void FromJson(const nlohmann::json& json, RefCountedPtr<Galaxy> galaxy) override;

    // The date code a game time is stored as: (year * 16 + month) * 32 + day.
    static int32_t DateCode(double gameTime);
    // Midnight of a date code's day, in game time.
    static double GameTimeOf(int32_t code);

private:
    // Guards the map: every worker building sectors reads it while the main
    // thread changes it. A reader locks only the mutex of its own thread's
    // slot, so readers on different threads never touch a shared cache line;
    // a writer (rare: an exploration change, a load) locks every slot.
    class ReadMostlyLock {
    public:
        std::mutex& ForThisThread();
        void lock();
        void unlock();

    private:
        struct alignas(64) Slot {
            std::mutex mutex;
        };
        std::array<Slot, 16> m_slots;
    };

    // The handler of every sector built, whichever stage built it: the
    // stage's record, or nothing when the stage is gone (a sector may outlive
    // it). Main thread.
    static void Report(uint64_t stageId, const Sector::SystemRecord* record, ExplorationState state,
                       double time);

    int32_t m_version;
    // Names this stage to the handlers of its sectors, which hold no
    // reference to it: taking one for every sector built would have all
    // workers write the same count.
    const uint64_t m_id;
    ReadMostlyLock m_lock;
    // 0: explored at start; above 0: explored by the player on that date.
    std::map<SystemPath, int32_t> m_explored;
};
