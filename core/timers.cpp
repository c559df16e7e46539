#include "core/timers.h"

#include <cmath>

#include "toolkit/machine_services.h"

namespace lumvexor {

void countSoundTimerDown(MachineState& machine)
{
    --machine.soundTimer;
    toolkit::setToneRate(machine.soundTimer * 100 + ToneBaseRate);
    toolkit::playTone(ToneVolume);
}

std::uint8_t delayTimerValue(const MachineState& machine)
{
    // Rounded half away from zero, low 8 bits.
    return static_cast<std::uint8_t>(std::llround(machine.delayTimer) & 0xFF);
}

} // namespace lumvexor
