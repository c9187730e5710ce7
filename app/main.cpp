#include "app/shell.h"
#include "cli/cli.h"

// With arguments the program is the command line, which needs no display;
// without, the window.
int main(int argc, char **argv)
{
    if (argc > 1)
        return Cli_Main(argc, argv);
    return App_Main(argc, argv);
}
