#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/execution.h"
#include "core/machine.h"
#include "tests/scripted/scripted.h"
#include "tests/support/rom_bytes.h"
#include "tests/support/scratch_folder.h"

namespace lumvexor::test {

// The machine the shell owns, over a freshly reset scripted toolkit.
struct TestMachine : Machine {
    TestMachine() { scripted::reset(); }

    // Start-up's load sequence.
    void startUp() { loadBootProgramSequence(*this); }

    // A program written from 0x200 after a reset, with the reset pause already over.
    void loadProgram(const std::vector<std::uint16_t>& instructions)
    {
        clearMemory(state);
        resetMachine(state, frameBuffer);
        setDisplayMode(frameBuffer, DisplayMode::LowRes);
        writeInstructions(state, ProgramStart, instructions);
        state.delayTimer = 0.0;
    }

    void step(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            executeStep(*this);
        }
    }

    int litPixels() const
    {
        int count = 0;
        for (std::int32_t x = 0; x < frameBuffer.columns; ++x) {
            for (std::int32_t y = 0; y < frameBuffer.rows; ++y) {
                count += pixelAt(frameBuffer, x, y) == PixelLit ? 1 : 0;
            }
        }
        return count;
    }
};

} // namespace lumvexor::test
