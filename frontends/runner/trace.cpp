/*
 * Writes the trace's fields straight into a caller's buffer with table hex digits and
 * std::to_chars, each writer returning the end it reached so calls can be chained. The delay
 * timer's text is kept in a DelayTimerText across calls and reformatted only when the value's bit
 * pattern changes. The helpers that return std::string give the same texts for messages and
 * reports.
 */
#include "frontends/runner/trace.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace runner {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

char* writeHexByte(char* out, std::uint8_t byte)
{
    // The high nibble comes first, so 0x4A gives "4A".
    out[0] = HexDigits[byte >> 4];
    out[1] = HexDigits[byte & 0xF];
    return out + 2;
}

// printf("%04X") of the value taken as unsigned 32-bit: at least four digits.
char* writeAddress(char* out, std::int32_t address)
{
    const auto value = static_cast<std::uint32_t>(address);
    int digits = 4;
    // Digits are added while higher nibbles remain: 0x20A gives "020A", 0x12345 gives "12345", and
    // -1 gives "FFFFFFFF".
    while (digits < 8 && (value >> (4 * digits)) != 0) {
        ++digits;
    }
    for (int k = digits - 1; k >= 0; --k) {
        *out++ = HexDigits[(value >> (4 * k)) & 0xF];
    }
    return out;
}

template <typename Integer>
char* writeDecimal(char* out, Integer value)
{
    // The 24-byte limit passed to to_chars covers the 20 digits of the largest 64-bit value.
    return std::to_chars(out, out + 24, value).ptr;
}

char* writeDelayTimer(char* out, double delayTimer, DelayTimerText& cache)
{
    const auto bits = std::bit_cast<std::uint64_t>(delayTimer);
    // Comparing bits rather than doubles means NaN can still hit the cache and 0.0 and -0.0 keep
    // their own texts.
    if (!cache.known || cache.bits != bits) {
        // Seventeen significant digits is enough to read any double back exactly.
        cache.length = std::snprintf(cache.text, sizeof cache.text, "%.17g", delayTimer);
        cache.bits = bits;
        cache.known = true;
    }
    std::memcpy(out, cache.text, static_cast<std::size_t>(cache.length));
    return out + cache.length;
}

} // namespace

char* writeTraceState(char* out, std::uint64_t number, const lumvexor::MachineState& state,
                      const lumvexor::OpcodeText& op, DelayTimerText& delayText)
{
    out = writeDecimal(out, number);
    *out++ = ' ';
    out = writeAddress(out, state.PC);
    *out++ = ' ';
    out = std::copy(op.begin(), op.end(), out);
    *out++ = ' ';
    for (std::uint8_t value : state.V) {
        out = writeHexByte(out, value);
    }
    *out++ = ' ';
    out = writeAddress(out, state.I);
    *out++ = ' ';
    out = writeDecimal(out, state.SP);
    *out++ = ' ';
    out = writeDelayTimer(out, state.delayTimer, delayText);
    *out++ = ' ';
    return writeDecimal(out, state.soundTimer);
}

std::string delayTimerText(double delayTimer)
{
    // Because the cache is new on every call, the value is always formatted again.
    DelayTimerText cache;
    char text[40];
    return {text, writeDelayTimer(text, delayTimer, cache)};
}

char* writeRandomByte(char* out, std::uint8_t byte)
{
    *out++ = ' ';
    *out++ = 'R';
    return writeHexByte(out, byte);
}

char* writeToneRequest(char* out, std::uint64_t step, int rate)
{
    out = writeDecimal(out, step);
    *out++ = ' ';
    return writeDecimal(out, rate);
}

std::string addressText(std::int32_t address)
{
    char text[16];
    // The value is taken as unsigned, so a negative address prints as eight digits after 0x.
    std::snprintf(text, sizeof text, "0x%04X", static_cast<std::uint32_t>(address));
    return text;
}

std::string instructionText(std::uint16_t instruction)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", instruction);
    return text;
}

std::string hexBytes(const std::vector<std::uint8_t>& bytes)
{
    // The string is sized once, then each pair of characters is overwritten in place.
    std::string text(2 * bytes.size(), '0');
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        writeHexByte(text.data() + 2 * k, bytes[k]);
    }
    return text;
}

} // namespace runner
