/*
 * Holds finished results between the jobs' finish step and the sphere's next update. Add takes
 * ownership at once, so a refused result is deleted on return, leaving just a small record for
 * Deliver to report.
 */
#include "terrain/PatchResultQueue.h"

#include "terrain/GeoPatch.h"

PatchResultQueue::~PatchResultQueue() {
    Clear();
}

bool PatchResultQueue::Add(SSingleSplitResult* result) {
    std::unique_ptr<SSingleSplitResult> owned(result);
    if (m_single.size() >= kMaxResults) {
        m_refused.push_back({owned->data.key, owned->face, owned->depth});
        owned->OnCancel();
        return false;
    }
    m_single.push_back(std::move(owned));
    return true;
}

bool PatchResultQueue::Add(SQuadSplitResult* result) {
    std::unique_ptr<SQuadSplitResult> owned(result);
    if (m_quad.size() >= kMaxResults) {
        // The first child's key stands for the whole quad, and the record keeps the asking patch's
        // depth beside it.
        m_refused.push_back({owned->data[0].key, owned->face, owned->depth});
        owned->OnCancel();
        return false;
    }
    m_quad.push_back(std::move(owned));
    return true;
}

void PatchResultQueue::Deliver(GeoPatch* const roots[6]) {
    for (auto& result : m_single) {
        // The range check comes before indexing roots; a face outside 0..5 is treated like a
        // missing root.
        GeoPatch* root = result->face >= 0 && result->face < 6 ? roots[result->face] : nullptr;
        // The patch gets a borrowed pointer: the queue still owns the result and deletes it in the
        // clear below.
        if (root)
            root->AcceptSingleResult(result.get());
        else
            result->OnCancel();
    }
    m_single.clear();
    for (auto& result : m_quad) {
        GeoPatch* root = result->face >= 0 && result->face < 6 ? roots[result->face] : nullptr;
        if (root)
            root->AcceptQuadResult(result.get());
        else
            result->OnCancel();
    }
    m_quad.clear();
    for (const Refused& r : m_refused)
        if (r.face >= 0 && r.face < 6 && roots[r.face])
            roots[r.face]->ReleaseRefusedRequest(r.key, r.depth);
    m_refused.clear();
}

void PatchResultQueue::Clear() {
    for (auto& result : m_single)
        result->OnCancel();
    for (auto& result : m_quad)
        result->OnCancel();
    m_single.clear();
    m_quad.clear();
    m_refused.clear();
}
