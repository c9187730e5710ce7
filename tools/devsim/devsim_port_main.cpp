// orn-devsim on Windows: serves the simulated converter on a serial port,
// the far end of a null-modem cable or of a virtual port pair, through the
// program's own serial ports (platform/serial.h).  Answers requests until
// Ctrl+C or until the port goes away.  See --help and README.md.
#include "tools/devsim/devsim_serve.h"

#include "platform/device_names.h"
#include "platform/process.h"
#include "platform/serial.h"
#include "platform/text_utf.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

std::atomic<bool> sStop{false};   // set by Ctrl+C or the console closing

bool on_stop()
{
    sStop = true;
    return true;   // the loop ends within a second and lets go of the port
}

}  // namespace

int main(int argc, char **argv)
{
    Process_On_Stop(on_stop);
    DevsimOptions opt;
    Devsim sim;
    if (!Devsim_Parse_Args(argc, argv, opt, sim.faults, true)) {
        Devsim_Usage(stderr, true);
        return 2;
    }
    const int port = Com_Port_Number(Utf8_To_Utf16(opt.port));
    if (!port) {
        std::fprintf(stderr, "orn-devsim: --port %s: give a port as COMn, n from 1 to 256\n", opt.port.c_str());
        return 2;
    }
    if (int code = Devsim_Start(sim, opt))
        return code;
    if (int r = OpenCom(port, opt.port.c_str()); r < 0) {
        std::fprintf(stderr, "orn-devsim: COM%d does not open (%d): it is missing or another program holds it\n", port, r);
        return 1;
    }
    std::printf("COM%d\n", port);
    std::fflush(stdout);
    std::fprintf(stderr, "orn-devsim: simulated converter (Modbus slave %d) on COM%d; Ctrl+C ends it\n", DEVSIM_SLAVE, port);

    DevsimLine line;
    line.read_some = [port](uint8_t *bytes, int count, double deadline_s) {
        return ComRd_Some(port, bytes, count, deadline_s);
    };
    line.write = [port](const uint8_t *bytes, size_t count) { ComWrt(port, bytes, (int)count); };
    Devsim_Serve(sim, opt, line, sStop);
    CloseCom(port);
    if (!sStop) {
        std::fprintf(stderr, "orn-devsim: COM%d went away\n", port);
        return 1;
    }
    return 0;
}
