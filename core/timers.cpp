#include "core/timers.h"

#include <cmath>

#include "core/machine_services.h"

namespace lumvexor {

void countSoundTimerDown(MachineState& state)
{
    --state.soundTimer;
    toolkit::setToneRate(state.soundTimer * 100 + ToneBaseRate);
    toolkit::playTone(ToneVolume);
}

std::uint8_t delayTimerValue(const MachineState& state)
{
    // Rounded half away from zero, low 8 bits.
    return static_cast<std::uint8_t>(std::llround(state.delayTimer) & 0xFF);
}

} // namespace lumvexor
