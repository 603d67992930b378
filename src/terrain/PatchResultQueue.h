#pragma once

#include "terrain/GeoPatchKey.h"
#include "terrain/PatchJobs.h"

#include <deque>
#include <memory>
#include <vector>

class GeoPatch;

// A terrain sphere's waiting patch results: at most kMaxResults of each
// kind, handed to the patches in arrival order (singles first) at the
// sphere's next update. A result refused at the limit is freed at once, and
// its patch is told at the next delivery so that it asks again instead of
// waiting for ever. Main thread only.
class PatchResultQueue {
public:
    static constexpr size_t kMaxResults = 128;

    ~PatchResultQueue();

    // Takes ownership; false when the result was refused (freed).
    bool Add(SSingleSplitResult* result);
    bool Add(SQuadSplitResult* result);

    // Hands every waiting result to the root of its face (cancelled when that
    // root is null), deletes them, then releases the patches whose results
    // were refused.
    void Deliver(GeoPatch* const roots[6]);
    // Cancels and deletes every waiting result and forgets the refusals
    // (the sphere dropped its roots).
    void Clear();

    size_t SingleCount() const { return m_single.size(); }
    size_t QuadCount() const { return m_quad.size(); }

private:
    struct Refused {
        GeoPatchKey key;
        int32_t face;
        int32_t depth;
    };

    std::deque<std::unique_ptr<SSingleSplitResult>> m_single;
    std::deque<std::unique_ptr<SQuadSplitResult>> m_quad;
    std::vector<Refused> m_refused;
};
