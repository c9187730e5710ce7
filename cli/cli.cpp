#include "cli/cli.h"

#include <cstdio>

int Cli_Main(int /*argc*/, char ** /*argv*/)
{
    std::fprintf(stderr, "orn-config: the command line is not built yet\n");
    return 2;
}
