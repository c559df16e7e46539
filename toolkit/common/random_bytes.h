#pragma once

// The random bytes of the real toolkits (toolkit/machine_services.h's randomByte):
// the top eight bits of one std::mt19937 draw, as lumvexor-headless takes them, so
// that a seed gives the same bytes on every standard library and in every toolkit.

#include <cstdint>

namespace toolkit {

// Seeded afresh from the system at start; this seed makes a run repeat exactly (the
// page's ?seed=N, for tests that hold its pictures against lumvexor-headless --seed N).
void seedRandomBytes(std::uint32_t seed);

} // namespace toolkit
