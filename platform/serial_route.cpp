// The line of every port: network ports to the network backend, the
// others to this system's serial ports.
#include "platform/serial_backend.h"

#include "platform/net_port.h"

namespace {

const SerialBackend &line_of(int port)
{
    // A port at or above NET_PORT_FIRST goes to the network backend only when Net_Port_Is also
    // says so; every other port goes to this system's serial backend.
    return port >= NET_PORT_FIRST && Net_Port_Is(port) ? kNetLine : *Local_Line();
}

int route_open(int port) { return line_of(port).open(port); }
int route_close(int port) { return line_of(port).close(port); }
int route_flush_in(int port) { return line_of(port).flush_in(port); }
int route_flush_out(int port) { return line_of(port).flush_out(port); }
int route_write(int port, const void *bytes, int count) { return line_of(port).write(port, bytes, count); }
int route_read_some(int port, void *bytes, int count, double deadline_s)
{
    return line_of(port).read_some(port, bytes, count, deadline_s);
}
double route_reply_allowance(int port) { return line_of(port).reply_allowance(port); }
int route_bits_per_second(int port) { return line_of(port).bits_per_second(port); }
// Waiting takes no port, so it always uses the local backend's wait, even between network
// requests.
void route_wait(double seconds) { Local_Line()->wait(seconds); }

// Each entry of this table looks up the port's backend on every call, so callers use one table for
// both kinds of port.
const SerialBackend kSystemLine = {
    "system", route_open, route_close, route_flush_in, route_flush_out, route_write, route_read_some,
    route_reply_allowance, route_bits_per_second, route_wait,
};

}  // namespace

const SerialBackend *System_Line()
{
    return &kSystemLine;
}
