// The line that answers from memory: tests and fuzzing run the exchanges
// whole without a device and without waiting.
#include "platform/serial_backend.h"

#include "platform/orn_status.h"
#include "platform/port_map.h"

#include <algorithm>
#include <cstring>

namespace {

struct MemoryPort {
    std::vector<uint8_t> reply;     // what reads hand out
    size_t at = 0;                  // how much of it was read
    std::vector<uint8_t> written;   // what was written
    int write_failure = 0;          // what every write returns when not 0
};
MemoryPort sPorts[COM_PORT_MAX + 1];

MemoryPort *port_of(int port)
{
    return port >= COM_PORT_MIN && port <= COM_PORT_MAX ? &sPorts[port] : nullptr;
}

int mem_open(int port) { return port_of(port) ? 0 : COM_ERR_BAD_PORT; }
int mem_close(int port) { return port_of(port) ? 0 : COM_ERR_BAD_PORT; }
int mem_flush(int port) { return port_of(port) ? 0 : COM_ERR_BAD_PORT; }

int mem_write(int port, const void *bytes, int count)
{
    MemoryPort *m = port_of(port);
    if (!m)
        return COM_ERR_BAD_PORT;
    if (count < 0 || (count > 0 && !bytes))
        return ORN_BAD_ARGUMENT;
    if (m->write_failure)
        return m->write_failure;
    const auto *b = static_cast<const uint8_t *>(bytes);
    m->written.insert(m->written.end(), b, b + count);
    return count;
}

int mem_read_some(int port, void *bytes, int count, double /*deadline_s*/)
{
    MemoryPort *m = port_of(port);
    if (!m)
        return COM_ERR_BAD_PORT;
    if (count < 0 || (count > 0 && !bytes))
        return ORN_BAD_ARGUMENT;
    if (m->written.empty())
        return 0;   // the "device" answers only once it was asked
    size_t n = std::min((size_t)count, m->reply.size() - m->at);
    if (n)
        std::memcpy(bytes, m->reply.data() + m->at, n);
    m->at += n;
    return (int)n;
}

double mem_allowance(int) { return 1.0; }
int mem_speed(int) { return 9600; }
void mem_wait(double) {}

}  // namespace

const SerialBackend kMemoryLine = {
    "memory", mem_open, mem_close, mem_flush, mem_flush, mem_write, mem_read_some, mem_allowance, mem_speed, mem_wait,
};

void Memory_Line_Serve(int port, const uint8_t *reply, int length)
{
    MemoryPort *m = port_of(port);
    if (!m)
        return;
    *m = MemoryPort{};
    if (length > 0 && reply)
        m->reply.assign(reply, reply + length);
}

void Memory_Line_Fail_Writes(int port, int failure)
{
    if (MemoryPort *m = port_of(port))
        m->write_failure = failure;
}

std::vector<uint8_t> Memory_Line_Written(int port)
{
    MemoryPort *m = port_of(port);
    return m ? m->written : std::vector<uint8_t>{};
}
