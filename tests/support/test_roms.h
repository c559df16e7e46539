#pragma once

// Programs that the tests of several frontends run, written once: the desktops' and
// the page's key tests run the same key writer (the page's tests take it as a file,
// written by write-test-roms at build time).

#include <cstdint>
#include <vector>

namespace lumvexor::test {

// Waits for a key, writes its value in the small font at the next place of a line at
// y = 2, 6 pixels apart from x = 1 (16 as "10"), waits until that key is let go, and
// again.
std::vector<std::uint8_t> keyWriter();

} // namespace lumvexor::test
