#pragma once

#include <cstdint>
#include <map>

#include <nlohmann/json.hpp>

// Saved tables carry their identity as "ref", a number that differs from run
// to run: number them by first appearance so two saves can be compared.
inline void RenumberRefs(nlohmann::json& j, std::map<uint64_t, uint64_t>& seen) {
    if (j.is_object()) {
        for (auto& [key, value] : j.items()) {
            if (key == "ref" && value.is_number())
                value = seen.emplace(uint64_t(value.get<double>()), seen.size() + 1).first->second;
            else
                RenumberRefs(value, seen);
        }
    } else if (j.is_array()) {
        for (auto& value : j)
            RenumberRefs(value, seen);
    }
}

inline nlohmann::json Canonical(nlohmann::json j) {
    std::map<uint64_t, uint64_t> seen;
    RenumberRefs(j, seen);
    return j;
}
