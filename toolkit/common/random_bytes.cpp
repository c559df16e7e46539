// The random bytes of CXNN, from a source seeded afresh at every start.
#include <random>

#include "toolkit/machine_services.h"

namespace toolkit {

int randomByte()
{
    static std::mt19937 source{std::random_device{}()};
    static std::uniform_int_distribution<int> byte(0, 255);
    return byte(source);
}

} // namespace toolkit
