#pragma once

#include "core/JobSet.h"
#include "core/RefCounted.h"
#include "galaxy/SystemPath.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class Galaxy;
class GalaxyGenerator;
class JobQueue;

// The queue that background cache fills run on (the application's
// asynchronous job queue), registered at start-up before slaves are made.
namespace GalaxyCacheJobs {
void SetQueue(JobQueue* queue);
JobQueue* GetQueue();
} // namespace GalaxyCacheJobs

// Makes sure that while anybody holds a generated object, every request for
// its address gets that same object. The master keeps no reference; slaves
// keep their working sets alive and can have them filled in the background.
template <typename T, typename CompareT>
class GalaxyObjectCache {
public:
    using PathVector = std::vector<SystemPath>;
    using CacheFilledCallback = std::function<void()>;
    class CacheJob;

    class Slave : public RefCounted {
    public:
        using MapType = std::map<SystemPath, RefCountedPtr<T>, CompareT>;
        using Iterator = typename MapType::iterator;

        ~Slave() override;

        // The slave's own object, or the master's (live or new), kept here.
        // Null only when the master is gone.
        RefCountedPtr<T> GetOrGenerate(const SystemPath& path);
        // The slave's own object or null.
        RefCountedPtr<T> Find(const SystemPath& path);

        Iterator Begin() { return m_objects.begin(); }
        Iterator End() { return m_objects.end(); }
        Iterator Erase(Iterator it) { return m_objects.erase(it); }
        size_t Size() const { return m_objects.size(); }

        // Keeps what it holds, takes what is live at once and generates the
        // rest in jobs of at most 100 addresses; the callback runs when the
        // slave's last job has finished (at once when nothing needs
        // generating).
        void QueueFill(const PathVector& paths, CacheFilledCallback callback);
        // Adopts the objects of a finished job, made for the master, each
        // under the key at the same place in `keys`.
        void StoreResults(std::vector<RefCountedPtr<T>>& objects, const PathVector& keys);

    private:
        friend class GalaxyObjectCache;
        Slave(GalaxyObjectCache* master, RefCountedPtr<Galaxy> galaxy, JobQueue* queue);

        GalaxyObjectCache* m_master;
        RefCountedPtr<Galaxy> m_galaxy;
        MapType m_objects;
        // The queue its jobs run on; null where no workers were set up, and
        // then only synchronous requests can be answered.
        JobQueue* m_queue;
        JobSet m_jobs;
    };

    explicit GalaxyObjectCache(Galaxy* galaxy) : m_galaxy(galaxy) {}
    ~GalaxyObjectCache();
    GalaxyObjectCache(const GalaxyObjectCache&) = delete;
    GalaxyObjectCache& operator=(const GalaxyObjectCache&) = delete;

    // The live object, or a new one; never null.
    RefCountedPtr<T> GetOrGenerate(const SystemPath& path);
    // The live object or null; no generation, no counting. Any thread.
    RefCountedPtr<T> FindLive(const SystemPath& path);
    RefCountedPtr<Slave> CreateSlave();
    // Empties the object map of every slave.
    void ClearSlaves();
    void LogStatistics(bool reset);
    // Called by a dying object: drops its live entry. Any thread.
    void Forget(const SystemPath& path, const T* object);

    uint64_t GetMisses() const { return m_misses; }
    uint64_t GetSlaveHits() const { return m_slaveHits; }
    uint64_t GetMasterHits() const { return m_masterHits; }

    static const std::string CACHE_NAME;

private:
    static RefCountedPtr<T> Build(GalaxyGenerator* generator, const RefCountedPtr<Galaxy>& galaxy,
                                  const SystemPath& path, GalaxyObjectCache* cache);
    // A reference to a live-map entry, or null for an object whose count has
    // already dropped to zero (its destructor is on its way). Lock held.
    static RefCountedPtr<T> TakeLive(T* object);
    using LiveIterator = typename std::map<SystemPath, T*, CompareT>::iterator;
    // Inserts a new object under its key, or replaces a dying one; null when
    // the object went in, else the object live for the key. `hint` is where
    // the search starts and becomes the entry after the object's, so that
    // objects given in key order are each placed without a search. Lock held.
    RefCountedPtr<T> InsertLive(const SystemPath& key, T* object, LiveIterator* hint);

    Galaxy* m_galaxy;
    std::set<Slave*> m_slaves;
    std::map<SystemPath, T*, CompareT> m_live;
    uint64_t m_masterHits = 0;
    uint64_t m_slaveHits = 0;
    uint64_t m_misses = 0;
    std::mutex m_liveLock;
};
