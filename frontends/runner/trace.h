#pragma once

// The lines the runner writes while the machine runs: the trace's line, which the
// registers at the end share, and the tone request's. Each is written into a buffer
// without a newline and fits within OutputStream::MaxLine; the writers return its end.

#include <cstdint>
#include <string>
#include <vector>

#include "core/execution.h"
#include "core/machine_state.h"

namespace runner {

// printf("%.17g") of the delay timer. While instructions execute it keeps one value
// for long stretches, so the text of the last value is kept.
struct DelayTimerText {
    std::uint64_t bits = 0;
    bool known = false;
    int length = 0;
    char text[32] = {};
};

// <number> <PC> <OpcodeText> <V0..VF> <I> <SP> <delayTimer> <soundTimer>: the
// machine as before instruction `op`, led by the step's number (or by the steps
// made, for the registers at the end).
char* writeTraceState(char* out, std::uint64_t number, const lumvexor::MachineState& state,
                      const lumvexor::OpcodeText& op, DelayTimerText& delayText);

// The delay timer as the trace and --state write it, the same text for the same
// value, from which it reads back exactly.
std::string delayTimerText(double delayTimer);

// " R<rr>": the random byte a CXNN drew.
char* writeRandomByte(char* out, std::uint8_t byte);

// "<step> <rate>".
char* writeToneRequest(char* out, std::uint64_t step, int rate);

// An address as messages and the report show it: "0x020A".
std::string addressText(std::int32_t address);
// An instruction's two bytes as its four characters: "00E0".
std::string instructionText(std::uint16_t instruction);
// Bytes as two hexadecimal digits each: "4217".
std::string hexBytes(const std::vector<std::uint8_t>& bytes);

} // namespace runner
