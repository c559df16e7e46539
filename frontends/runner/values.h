#pragma once

// The values options take, read from their words: numbers, moments, keys, pokes,
// pictures and bytes of memory. Each reader gives nothing for a word that is not
// such a value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frontends/runner/options.h"

namespace runner {

// Digits of `base` only: no sign, no space, no base prefix, no overflow. Plain
// decimal for base 10: a leading 0 makes no octal number.
template <typename Number>
std::optional<Number> parseDigits(std::string_view text, int base);

template <typename Number>
std::optional<Number> parseDecimal(std::string_view text)
{
    return parseDigits<Number>(text, 10);
}

// Hexadecimal digits of either case, "0x" before them optional, up to `largest`.
std::optional<std::uint32_t> parseHexadecimal(std::string_view text, std::uint32_t largest);

// N for a step, Nf for a slice.
std::optional<Moment> parseMoment(std::string_view text);

// Seconds: digits, then a point and more digits if any; above 0.
std::optional<double> parseSeconds(std::string_view text);

// ADDR=BYTE.
std::optional<Poke> parsePoke(std::string_view text);

// KEY@FROM-TO, both moments from 1 on; FROM <= TO where both count the same unit.
std::optional<KeyHold> parseHold(std::string_view text);

// FILE.txt or FILE.png, or "-" where `standardOutput` allows it, then @WHEN if any:
// the file's name, format and moment. A name that ends as a picture's does is the
// whole value, so "a@b.txt" needs no moment.
std::optional<File> parsePicture(std::string_view text, bool standardOutput);

// FILE or FILE@WHEN: the part after the last @ is a moment when it reads as one.
std::optional<File> parseFileAtMoment(std::string_view text);

// ADDR=HEXBYTES, then @WHEN if any; the bytes end within memory.
std::optional<MemoryExpectation> parseMemoryExpectation(std::string_view text);

// The length of the UTF-8 sequence at `k`, or 0 when none begins there.
std::size_t utf8Length(std::string_view text, std::size_t k);

// A name ending in `ending`, letters of either case ("game.CH8", ".ch8").
bool hasEnding(std::string_view name, std::string_view ending);

// A name relative to `folder`, unless it is absolute, "-" or `folder` is empty.
std::string inFolder(const std::string& folder, std::string_view path);

// The file a word of a command line may name, relative to `folder`: the word, or
// what follows the equals sign of an option's ("--trace=t.txt").
std::string nameInWord(const std::string& folder, std::string_view word);

} // namespace runner
