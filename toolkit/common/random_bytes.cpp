// The random bytes of CXNN, from a source seeded afresh at every start unless a seed
// is given.
#include "toolkit/common/random_bytes.h"

#include <random>

#include "toolkit/machine_services.h"

namespace toolkit {

namespace {

std::mt19937& source()
{
    static std::mt19937 instance{std::random_device{}()};
    return instance;
}

} // namespace

void seedRandomBytes(std::uint32_t seed)
{
    source().seed(seed);
}

int randomByte()
{
    // The top eight bits of one 32-bit draw: uniform over 0 .. 255.
    return static_cast<int>(source()() >> 24);
}

} // namespace toolkit
