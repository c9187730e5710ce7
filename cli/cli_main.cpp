#include "cli/cli.h"

// orn-config built without its window: the command line alone.
int main(int argc, char **argv)
{
    return Cli_Main(argc, argv);
}
