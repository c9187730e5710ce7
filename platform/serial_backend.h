// What the Modbus exchange engine needs of a line, as a table of
// operations: one table per kind of line (libmodbus's backend table).  The
// system's table drives real serial ports; the memory table answers
// from bytes given in advance, for tests and fuzzing, and does not wait.
#pragma once

#include <cstdint>
#include <vector>

struct SerialBackend {
    const char *name;
    int (*open)(int port);                 // 0, or a negative COM_ERR_ code
    int (*close)(int port);                // harmless on a port that is not open
    int (*flush_in)(int port);             // drop what was received and not read
    int (*flush_out)(int port);            // drop what was written and not sent
    int (*write)(int port, const void *bytes, int count);   // the count written, or negative
    // What has arrived, at most count bytes, waiting until deadline_s (the
    // monotonic clock) for the first: >0 bytes, 0 none by then, <0 failure.
    int (*read_some)(int port, void *bytes, int count, double deadline_s);
    double (*reply_allowance)(int port);   // seconds a reply may take to start
    int (*bits_per_second)(int port);      // line speed, for a reply's time on the wire
    void (*wait)(double seconds);          // the pause between request and reply
};

// This system's serial ports through the port functions of serial.h: a
// POSIX build has kPosixLine (serial ports and ptys over termios), a
// Windows build kWin32Line (COM ports over Win32); Local_Line() is the
// one of this build.
extern const SerialBackend kPosixLine;
extern const SerialBackend kWin32Line;
const SerialBackend *Local_Line();

// Serial servers over TCP, by the port numbers net_port.h gives their
// addresses (raw and RFC 2217).  A connection needs no release on the way
// out: the system closes it with the process.
extern const SerialBackend kNetLine;

// Every port of this process, whichever kind: network ports through
// kNetLine, the others through Local_Line().  What links use unless told.
const SerialBackend *System_Line();

// A port that answers from memory: every write is taken (and kept), and
// once something was written, reads hand out the bytes given to
// Memory_Line_Serve as far as they go, then nothing, at once.  Any port
// number opens.
extern const SerialBackend kMemoryLine;
void Memory_Line_Serve(int port, const uint8_t *reply, int length);
// What was written to the port since it was last served.
std::vector<uint8_t> Memory_Line_Written(int port);
// Makes the port's writes fail with `failure` (COM_ERR_GONE: unplugged),
// until it is served again.
void Memory_Line_Fail_Writes(int port, int failure);
