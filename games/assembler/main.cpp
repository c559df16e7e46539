// lumvexor-assemble SOURCE OUTPUT: assembles a game's source into its ROM image. Each
// fault is a line "file:line: message" on standard error, and then nothing is written.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "games/assembler/assembler.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: lumvexor-assemble SOURCE OUTPUT\n";
        return 2;
    }
    const lumvexor::games::Assembly assembly = lumvexor::games::assemble(argv[1]);
    for (const auto& fault : assembly.faults) {
        std::cerr << lumvexor::games::faultLine(fault) << '\n';
    }
    if (!assembly.faults.empty()) {
        return 1;
    }
    std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
    output.write(reinterpret_cast<const char*>(assembly.bytes.data()),
                 static_cast<std::streamsize>(assembly.bytes.size()));
    output.close();
    if (!output) {
        std::cerr << argv[2] << ": cannot be written\n";
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
