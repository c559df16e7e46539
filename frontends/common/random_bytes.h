#pragma once

// Random bytes, as every frontend and the tests' double draw them: the top eight bits
// of one std::mt19937 draw, so that a seed gives the same bytes on every standard
// library, in every frontend and in lumvexor-headless.

#include <cstdint>
#include <random>

namespace toolkit {

inline int randomByteFrom(std::mt19937& source)
{
    // The top eight bits of one 32-bit draw: uniform over 0 .. 255.
    return static_cast<int>(source() >> 24);
}

// The real frontends' randomByte (core/machine_services.h) draws from one source,
// seeded afresh from the system at start; this seed makes a run repeat exactly (the
// page's ?seed=N, for tests that hold its pictures against lumvexor-headless --seed N).
void seedRandomBytes(std::uint32_t seed);

} // namespace toolkit
