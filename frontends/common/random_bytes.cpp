// The random bytes of CXNN, from a source seeded afresh at every start unless a seed
// is given.
#include "frontends/common/random_bytes.h"

#include "core/machine_services.h"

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
    return randomByteFrom(source());
}

} // namespace toolkit
