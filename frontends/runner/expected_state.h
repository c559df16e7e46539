#pragma once

// --expect-state: the registers, timers and PC that a file expects, read from a line
// as --state writes it (any word may be *, the last ones may be left out) or from
// words NAME=VALUE; and the fields of the machine that differ from them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/machine_state.h"

namespace runner {

// One field and the value it must have, as the trace writes it.
struct ExpectedField {
    std::string name; // "steps", "PC", "instruction", "V0" .. "VF", "I", "SP", "delayTimer", "soundTimer"
    std::string text; // as the file gives it
    std::int64_t number = 0;
    double delay = 0.0;
};

// The fields that the text names, each with the value it must have; false, with
// why, when the text holds no such state. Lines that begin with # are comments.
bool parseExpectedState(std::string_view text, std::vector<ExpectedField>& fields, std::string& problem);

// "V0 is 06, not 05": one line per field of `expected` that differs from the machine
// once `steps` steps were made.
std::vector<std::string> stateDifferences(const std::vector<ExpectedField>& expected, const lumvexor::MachineState& state,
                                          std::uint64_t steps);

} // namespace runner
