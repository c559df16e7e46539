#include "tests/support/test_roms.h"

#include "tests/support/rom_bytes.h"

namespace lumvexor::test {

std::vector<std::uint8_t> keyWriter()
{
    return romOf({
        0x6201, // 200  V2 <- 1, x
        0x6302, // 202  V3 <- 2, y
        0xF10A, // 204  V1 <- the key
        0x4110, // 206  key 16?
        0x1212, // 208  yes: write "10"
        0xF129, // 20A  I <- the glyph of V1
        0xD235, // 20C
        0x7206, // 20E  x + 6
        0x1222, // 210  wait for the release
        0x6001, // 212  "1"
        0xF029, // 214
        0xD235, // 216
        0x7205, // 218  x + 5
        0x6000, // 21A  "0"
        0xF029, // 21C
        0xD235, // 21E
        0x7206, // 220  x + 6
        0xE1A1, // 222  key V1 up?
        0x1222, // 224  no: wait
        0x1204, // 226  the next key
    });
}

} // namespace lumvexor::test
