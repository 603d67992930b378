/*
 * Keeps one program-wide receiver per result kind; Set replaces both together, and Deliver falls
 * back to Drop when its slot is empty. Nothing locks the slots, so both calls belong on the main
 * thread.
 */
#include "terrain/PatchJobs.h"

#include <utility>

namespace {

PatchResultReceivers::Single s_single;
PatchResultReceivers::Quad s_quad;

template <typename Result>
void Drop(Result* result) {
    result->OnCancel();
    delete result;
}

} // namespace

namespace PatchResultReceivers {

void Set(Single single, Quad quad) {
    s_single = std::move(single);
    s_quad = std::move(quad);
}

void Deliver(const SystemPath& path, SSingleSplitResult* result) {
    if (s_single)
        s_single(path, result);
    else
        Drop(result);
}

void Deliver(const SystemPath& path, SQuadSplitResult* result) {
    if (s_quad)
        s_quad(path, result);
    else
        Drop(result);
}

} // namespace PatchResultReceivers
