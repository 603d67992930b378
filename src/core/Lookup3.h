#pragma once

#include <cstddef>
#include <cstdint>

// Hash functions of the published lookup3 algorithm. hashword seeds every
// Random; hashlittle2 hashes byte strings (little-endian, same result for any
// alignment); hashword2 is the word variant with two seeds and two results.
// The two-result forms take seeds in and give hashes out through pc and pb.
uint32_t hashword(const uint32_t* k, size_t length, uint32_t initval);
void hashword2(const uint32_t* k, size_t length, uint32_t* pc, uint32_t* pb);
void hashlittle2(const void* key, size_t length, uint32_t* pc, uint32_t* pb);
