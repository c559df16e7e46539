#pragma once

#include "core/decoding.h"
#include "core/machine.h"

namespace lumvexor {

// The text of the instruction at PC, from the bytes in memory now: what the next
// step that executes will decode.
OpcodeText instructionAtPC(const MachineState& state);

// One step of the machine: either the delay timer takes it, or the instruction at
// PC is fetched, decoded from its text, executed, and PC advances.
void executeStep(Machine& machine);

} // namespace lumvexor
