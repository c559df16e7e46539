#pragma once

// The programs that more than one benchmark runs, as instructions from 0x200 on.

#include <array>
#include <cstdint>

namespace benchmarks {

// One 5-row draw in eleven instructions, beside arithmetic, random bytes and skips.
inline constexpr std::array<std::uint16_t, 14> MixedProgram = {
    0x7101, // 200: V1 += 1
    0x8014, // 202: V0 += V1, carry in VF
    0x8215, // 204: V2 -= V1, borrow in VF
    0xC30F, // 206: V3 = random & 0F
    0x3300, // 208: skip if V3 = 0
    0x8432, // 20A: V4 &= V3
    0x4400, // 20C: skip if V4 != 0
    0x8536, // 20E: V5 >>= 1
    0xF329, // 210: I = small glyph of V3
    0xD675, // 212: draw 5 rows at (V6, V7)
    0x7603, // 214: V6 += 3
    0x9670, // 216: skip if V6 != V7
    0x7702, // 218: V7 += 2
    0x1200, // 21A: again
};

} // namespace benchmarks
