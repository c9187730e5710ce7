// com_open N [SECONDS]: opens port N as orn-config would, prints OpenCom's
// result and, when it opened, holds the port for SECONDS before exiting
// (a port busy for a moment is tried again for up to 5 s first).
// Tests use it as "another process" that wants or holds a port.
#include "platform/orn_status.h"
#include "platform/serial.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    int port = std::atoi(argv[1]);
    int r = OpenCom(port, "");
    // A holder waits for the port when another process has it for a moment
    // (a test that checks whether the port is free yet).
    for (int tries = 0; r == COM_ERR_BUSY && argc > 2 && tries < 100; ++tries) {
        Delay(0.05);
        r = OpenCom(port, "");
    }
    std::printf("%d\n", r);
    std::fflush(stdout);
    if (r >= 0 && argc > 2)
        Delay(std::atof(argv[2]));
    CloseCom(port);
    return 0;
}
