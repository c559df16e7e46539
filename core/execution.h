#pragma once

#include "core/decoding.h"
#include "core/machine.h"

namespace lumvexor {

// The text of the instruction at PC, from the bytes in memory now: what the next
// step that executes will run.
OpcodeText instructionAtPC(const MachineState& state);

// One step of the machine: either the delay timer takes it, or the two bytes at PC
// are fetched, looked up among the instructions decoded from their text, executed,
// and PC advances.
void executeStep(Machine& machine);

} // namespace lumvexor
