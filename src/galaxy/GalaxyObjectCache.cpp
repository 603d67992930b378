#include "galaxy/GalaxyObjectCache.h"

#include "core/Log.h"
#include "galaxy/Galaxy.h"
#include "galaxy/GalaxyGenerator.h"
#include "galaxy/Sector.h"
#include "galaxy/StarSystem.h"

#include <atomic>
#include <utility>

namespace {
std::atomic<JobQueue*> s_cacheJobQueue{nullptr};

constexpr size_t JOB_BATCH_SIZE = 100;
} // namespace

void GalaxyCacheJobs::SetQueue(JobQueue* queue) {
    s_cacheJobQueue = queue;
}

JobQueue* GalaxyCacheJobs::GetQueue() {
    return s_cacheJobQueue;
}

// Generates one batch of addresses on a worker thread, stopping between
// objects once given up; the results are handed to the slave on the main
// thread. The objects are made for the master, and their keys are taken
// while they are at hand: the main thread adopts them without reading what
// the worker wrote (a duplicate of a live object, dropped instead, finds no
// entry of its own to forget).
template <typename T, typename CompareT>
class GalaxyObjectCache<T, CompareT>::CacheJob : public Job {
public:
    CacheJob(std::unique_ptr<PathVector> paths, Slave* slave, GalaxyObjectCache* master,
             RefCountedPtr<Galaxy> galaxy, CacheFilledCallback callback)
        : m_paths(std::move(paths)), m_slave(slave), m_master(master), m_galaxy(std::move(galaxy)),
          m_generator(m_galaxy->GetGenerator()), m_callback(std::move(callback)) {
        m_objects.reserve(m_paths->size());
        m_keys.reserve(m_paths->size());
    }

    void OnRun() override {
        for (const SystemPath& path : *m_paths) {
            // Given up (its slave is gone with the game): the rest would be
            // dropped, and the program's end waits for the workers.
            if (IsCancelled())
                return;
            if (RefCountedPtr<T> object = Build(m_generator.Get(), m_galaxy, path, m_master)) {
                m_keys.push_back(object->GetPath());
                m_objects.push_back(std::move(object));
            }
        }
    }

    void OnFinish() override {
        m_slave->StoreResults(m_objects, m_keys);
        if (m_slave->m_jobs.IsEmpty() && m_callback)
            m_callback();
    }

private:
    std::unique_ptr<PathVector> m_paths;
    std::vector<RefCountedPtr<T>> m_objects;
    PathVector m_keys;
    Slave* m_slave;
    GalaxyObjectCache* m_master;
    RefCountedPtr<Galaxy> m_galaxy;
    RefCountedPtr<GalaxyGenerator> m_generator;
    CacheFilledCallback m_callback;
};

template <typename T, typename CompareT>
GalaxyObjectCache<T, CompareT>::~GalaxyObjectCache() {
    for (Slave* slave : m_slaves)
        slave->m_master = nullptr;
}

template <typename T, typename CompareT>
RefCountedPtr<T> GalaxyObjectCache<T, CompareT>::TakeLive(T* object) {
    if (!object->TryIncRefCount())
        return {};
    RefCountedPtr<T> ref(object);
    // The extra count taken above is given back; `ref` keeps the object alive,
    // so this never deletes it (and so never re-enters the lock).
    object->DecRefCount();
    return ref;
}

template <typename T, typename CompareT>
RefCountedPtr<T> GalaxyObjectCache<T, CompareT>::InsertLive(const SystemPath& key, T* object,
                                                            LiveIterator* hint) {
    auto it = m_live.emplace_hint(*hint, key, object);
    *hint = std::next(it);
    if (it->second != object) {
        if (RefCountedPtr<T> live = TakeLive(it->second))
            return live;
        it->second = object;
    }
    return {};
}

template <typename T, typename CompareT>
RefCountedPtr<T> GalaxyObjectCache<T, CompareT>::GetOrGenerate(const SystemPath& path) {
    {
        std::lock_guard lock(m_liveLock);
        auto it = m_live.find(path);
        if (it != m_live.end()) {
            if (RefCountedPtr<T> live = TakeLive(it->second)) {
                m_masterHits++;
                return live;
            }
        }
    }
    m_misses++;
    RefCountedPtr<GalaxyGenerator> generator = m_galaxy->GetGenerator();
    const RefCountedPtr<Galaxy> galaxy(m_galaxy);
    RefCountedPtr<T> object = Build(generator.Get(), galaxy, path, this);
    // An address with nothing there (a system index beyond its sector).
    if (!object)
        return object;
    // Only the main thread inserts, so nothing can have taken the key while
    // the object was generated; at most a dying entry is replaced. The answer
    // is kept past the lock: no reference may drop while it is held.
    RefCountedPtr<T> live;
    {
        std::lock_guard lock(m_liveLock);
        auto hint = m_live.end();
        live = InsertLive(object->GetPath(), object.Get(), &hint);
    }
    return live ? live : object;
}

template <typename T, typename CompareT>
RefCountedPtr<T> GalaxyObjectCache<T, CompareT>::FindLive(const SystemPath& path) {
    std::lock_guard lock(m_liveLock);
    auto it = m_live.find(path);
    if (it == m_live.end())
        return {};
    return TakeLive(it->second);
}

template <typename T, typename CompareT>
void GalaxyObjectCache<T, CompareT>::Forget(const SystemPath& path, const T* object) {
    std::lock_guard lock(m_liveLock);
    auto it = m_live.find(path);
    if (it != m_live.end() && it->second == object)
        m_live.erase(it);
}

template <typename T, typename CompareT>
RefCountedPtr<typename GalaxyObjectCache<T, CompareT>::Slave> GalaxyObjectCache<T, CompareT>::CreateSlave() {
    RefCountedPtr<Slave> slave(new Slave(this, RefCountedPtr<Galaxy>(m_galaxy), GalaxyCacheJobs::GetQueue()));
    m_slaves.insert(slave.Get());
    return slave;
}

template <typename T, typename CompareT>
void GalaxyObjectCache<T, CompareT>::ClearSlaves() {
    for (Slave* slave : m_slaves)
        slave->m_objects.clear();
}

template <typename T, typename CompareT>
void GalaxyObjectCache<T, CompareT>::LogStatistics(bool reset) {
    Log::InfoPrintf("%s: misses: %llu, slave hits: %llu, master hits: %llu\n", CACHE_NAME.c_str(),
                    (unsigned long long)m_misses, (unsigned long long)m_slaveHits,
                    (unsigned long long)m_masterHits);
    if (reset)
        m_misses = m_slaveHits = m_masterHits = 0;
}

template <typename T, typename CompareT>
GalaxyObjectCache<T, CompareT>::Slave::Slave(GalaxyObjectCache* master, RefCountedPtr<Galaxy> galaxy,
                                             JobQueue* queue)
    : m_master(master), m_galaxy(std::move(galaxy)), m_queue(queue), m_jobs(queue) {}

template <typename T, typename CompareT>
GalaxyObjectCache<T, CompareT>::Slave::~Slave() {
    if (m_master)
        m_master->m_slaves.erase(this);
    // Members go in reverse order: the job set first (cancelling every
    // pending job), then the objects, then the galaxy.
}

template <typename T, typename CompareT>
RefCountedPtr<T> GalaxyObjectCache<T, CompareT>::Slave::GetOrGenerate(const SystemPath& path) {
    auto it = m_objects.find(path);
    if (it != m_objects.end()) {
        if (m_master)
            m_master->m_slaveHits++;
        return it->second;
    }
    if (!m_master)
        return {};
    RefCountedPtr<T> object = m_master->GetOrGenerate(path);
    m_objects.emplace(path, object);
    return object;
}

template <typename T, typename CompareT>
RefCountedPtr<T> GalaxyObjectCache<T, CompareT>::Slave::Find(const SystemPath& path) {
    auto it = m_objects.find(path);
    return it == m_objects.end() ? RefCountedPtr<T>() : it->second;
}

template <typename T, typename CompareT>
void GalaxyObjectCache<T, CompareT>::Slave::QueueFill(const PathVector& paths, CacheFilledCallback callback) {
    std::vector<std::unique_ptr<PathVector>> batches;
    batches.reserve(paths.size() / JOB_BATCH_SIZE + 1);
    batches.push_back(std::make_unique<PathVector>());
    batches.back()->reserve(JOB_BATCH_SIZE);

    std::vector<std::pair<SystemPath, RefCountedPtr<T>>> live;
    if (m_master) {
        std::lock_guard lock(m_master->m_liveLock);
        for (const SystemPath& path : paths) {
            // What the slave holds is live already: a cache kept through a
            // hyperjump is asked again for thousands of its own systems.
            if (m_objects.find(path) != m_objects.end())
                continue;
            auto it = m_master->m_live.find(path);
            RefCountedPtr<T> object =
                it == m_master->m_live.end() ? RefCountedPtr<T>() : TakeLive(it->second);
            if (object) {
                live.emplace_back(path, std::move(object));
                continue;
            }
            batches.back()->push_back(path);
            if (batches.back()->size() == JOB_BATCH_SIZE) {
                batches.push_back(std::make_unique<PathVector>());
                batches.back()->reserve(JOB_BATCH_SIZE);
            }
        }
    }
    // Outside the lock: replacing a reference may drop the last one.
    for (auto& [path, object] : live)
        m_objects.insert_or_assign(path, std::move(object));
    live.clear();

    if (batches.front()->empty()) {
        if (callback)
            callback();
        return;
    }
    if (!m_queue)
        Log::Fatal("{}: background generation asked for, but no job queue was registered", CACHE_NAME);
    for (auto& batch : batches)
        m_jobs.Order(new CacheJob(std::move(batch), this, m_master, m_galaxy, callback));
}

template <typename T, typename CompareT>
void GalaxyObjectCache<T, CompareT>::Slave::StoreResults(std::vector<RefCountedPtr<T>>& objects,
                                                         const PathVector& keys) {
    if (!m_master)
        return;
    // Fresh duplicates of live objects, released once the lock is given back.
    std::vector<RefCountedPtr<T>> duplicates;
    {
        std::lock_guard lock(m_master->m_liveLock);
        auto hint = m_master->m_live.end();
        for (size_t i = 0; i < objects.size(); i++)
            if (RefCountedPtr<T> live = m_master->InsertLive(keys[i], objects[i].Get(), &hint))
                duplicates.push_back(std::exchange(objects[i], std::move(live)));
    }
    // The references move from the job to the slave; a key the slave already
    // holds keeps its object.
    auto hint = m_objects.end();
    for (size_t i = 0; i < objects.size(); i++)
        hint = std::next(m_objects.try_emplace(hint, keys[i], std::move(objects[i])));
}

// Sectors.

template <>
const std::string GalaxyObjectCache<Sector, SystemPath::LessSectorOnly>::CACHE_NAME = "SectorCache";

template <>
RefCountedPtr<Sector> GalaxyObjectCache<Sector, SystemPath::LessSectorOnly>::Build(
    GalaxyGenerator* generator, const RefCountedPtr<Galaxy>& galaxy, const SystemPath& path,
    GalaxyObjectCache* cache) {
    return generator->BuildSector(galaxy, path, cache);
}

template class GalaxyObjectCache<Sector, SystemPath::LessSectorOnly>;

// Star systems.
template <>
const std::string GalaxyObjectCache<StarSystem, SystemPath::LessSystemOnly>::CACHE_NAME = "StarSystemCache";

template <>
RefCountedPtr<StarSystem> GalaxyObjectCache<StarSystem, SystemPath::LessSystemOnly>::Build(
    GalaxyGenerator* generator, const RefCountedPtr<Galaxy>& galaxy, const SystemPath& path,
    GalaxyObjectCache* cache) {
    return generator->BuildStarSystem(galaxy, path, cache);
}

template class GalaxyObjectCache<StarSystem, SystemPath::LessSystemOnly>;
