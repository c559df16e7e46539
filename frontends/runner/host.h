#pragma once

// The runner's own host for the machine's services (core/machine_services.h): no
// window, no sound, nobody at the keyboard. It holds the keys that --hold presses,
// seeds the random source, and records what the machine does as it happens: each
// tone request as a line of --tones with its step, each random byte for the trace,
// each message box as a line of the run. One host serves one run; a thread binds the
// host of the run it makes, so the tests of a suite, each on a thread of its own,
// keep their keys, random bytes and tones apart.

#include <array>
#include <cstdint>
#include <random>

namespace runner {

struct OutputStream;
struct Verdict;

struct Host {
    std::array<bool, 256> heldScanCodes{};
    std::mt19937 random;
    int lastRandomByte = -1;
    std::uint64_t randomDraws = 0;
    int toneRate = 44100;
    std::uint64_t toneRequests = 0;
    std::uint64_t step = 0;        // the step being made, for the line of a tone request
    OutputStream* tones = nullptr; // where tone requests are written, if anywhere
    Verdict* messages = nullptr;   // where message boxes are said; none: not said
};

// Binds a host to the calling thread for as long as it lives: the machine's services
// called on this thread are that host's.
struct HostBinding {
    explicit HostBinding(Host& host);
    ~HostBinding();
    HostBinding(const HostBinding&) = delete;
    HostBinding& operator=(const HostBinding&) = delete;
};

// Keypad key `key` (0 .. 16) down or up, through its first keyboard binding.
void pressKey(Host& host, std::uint8_t key, bool down);

} // namespace runner
