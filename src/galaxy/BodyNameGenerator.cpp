/*
 * Holds one name callback behind a mutex that stays locked while the callback runs, so a generator
 * must not call these functions itself: the mutex is not recursive.
 */
#include "galaxy/BodyNameGenerator.h"

#include <mutex>

namespace {
std::mutex s_lock;
BodyNameGenerator::Generator s_generator;
} // namespace

void BodyNameGenerator::SetGenerator(Generator generator) {
    std::lock_guard lock(s_lock);
    s_generator = std::move(generator);
}

bool BodyNameGenerator::HasGenerator() {
    std::lock_guard lock(s_lock);
    return bool(s_generator);
}

std::string BodyNameGenerator::BodyName(const SystemBody& body, Random& rng) {
    std::lock_guard lock(s_lock);
    if (!s_generator)
        return FALLBACK_NAME;
    return s_generator(body, rng);
}
