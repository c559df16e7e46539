// The emulator paints its window with the processor alone (a raster window): it loads
// no graphics driver, which through Mesa brings LLVM's llvmpipe on a machine without a
// graphics card, some 50 MB resident. On Wayland Qt would load one only to learn
// whether it may draw decorations, which sway draws itself.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/emulator.h"

namespace e2e {
namespace {

class Graphics : public Scenario {};

TEST_F(Graphics, NoGraphicsDriverIsLoadedForTheRasterWindow)
{
    Emulator& emulator = startEmulator({.environment = {}, .soundChannels = "stereo", .recordSound = false});
    ASSERT_TRUE(emulator.waitForMainWindow());
    std::ifstream maps("/proc/" + std::to_string(emulator.process().pid()) + "/maps");
    std::string line;
    std::vector<std::string> loaded;
    while (std::getline(maps, line)) {
        for (const char* library : {"libLLVM", "libEGL_mesa", "libGLX_mesa", "_dri.so"}) {
            if (line.find(library) != std::string::npos) {
                loaded.push_back(line.substr(line.rfind(' ') + 1));
            }
        }
    }
    EXPECT_TRUE(loaded.empty()) << "loaded: " << ::testing::PrintToString(loaded);
}

} // namespace
} // namespace e2e
