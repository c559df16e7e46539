#pragma once

// The same machine as a plain interpreter would run it, for comparison only: the
// benchmarks measure the core against it, side by side, and nothing shipped uses it.
// It takes the operands from the instruction's bits by shifts and masks and the row
// from a switch on its top four bits; the rules are the machine's own, to the last
// corner (the delay timer's hold, the sound timer's count of instructions, FX0A's
// repeat, 5XYn and 9XYn for every n, the wraps, VF before the result, the stack's
// bounds, addresses modulo 32768). It works on the core's Machine record and calls
// the same services (random byte, keyboard, tone, message box); the rare rows that
// clear, scroll, switch modes or reload call the core's own operations for them.

#include "core/machine.h"

namespace lumvexor::plain {

// One step: the delay timer takes it, or one instruction runs and PC advances.
void step(Machine& machine);

} // namespace lumvexor::plain
