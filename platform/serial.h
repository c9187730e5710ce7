// Serial ports by number, in the manner of the Windows serial library the
// program was first written for.  The exchange engine reaches them through
// the backend table of serial_backend.h.  A port is opened exclusively, runs raw
// 9600 8N1 without flow control, and every call returns a count or one of
// the COM_ERR_ codes of orn_status.h.  Port numbers map to device nodes as
// port_map.h tells.  Backends: termios (serial_posix.cpp), Win32
// (serial_win.cpp).
#pragma once

#include <cstddef>
#include <string>

// How long ComRd waits for the asked count, and ComWrt for the line to take
// the bytes: one deadline for the whole call, never restarted by a byte.
inline constexpr double COM_DEFAULT_TIMEOUT_S = 1.0;

// Opens port n.  0 when the port is open for the calls below (also when this
// process already holds it open); a negative COM_ERR_ code when it cannot be
// opened: absent, held by another program or process, or not a serial line.
// The device name ("COM%d") is accepted for the caller's sake; the number
// decides.
int OpenCom(int port, const char *device_name);

// Releases port n.  Harmless on a port that is not open.
int CloseCom(int port);

// Drop what was received and not yet read / written and not yet sent.
int FlushInQ(int port);
int FlushOutQ(int port);

// Writes count bytes; returns the number written (short only when the
// time-out ended first) or a negative code.
int ComWrt(int port, const void *buffer, int count);

// Reads until count bytes have arrived or the time-out has ended; returns
// the number received (0 when none came) or a negative code, e.g. when the
// device vanished.
int ComRd(int port, void *buffer, int count);

// The time-out of an open port, in seconds.
int SetComTime(int port, double seconds);

// The time-out that ports opened from now on start with (tests shorten it).
void Com_Set_Default_Timeout(double seconds);

// Waits the given seconds and ends on time: it sleeps to just short of the
// mark and spins the rest, so the wait between a request and its reply is
// the floor of an exchange and barely more.
void Delay(double seconds);

// Sleeps about the given seconds, without spinning (the event loop's pause).
void Sleep_S(double seconds);

// The monotonic clock, in seconds.
double Monotonic_S();

// Reads what has arrived on port n, at most count bytes, waiting until the
// monotonic time deadline_s for the first: the number read, 0 when nothing
// came by then, or a negative code (COM_ERR_GONE when the device vanished).
int ComRd_Some(int port, void *buffer, int count, double deadline_s);

// The read time-out of an open port: how long a reply may take to start.
double GetComTime(int port);

// Who holds port n, when the system tells: the process id and its program
// name (from a UUCP lock file or from the processes' open files; only the
// user's own processes are seen unless run as root), or 0.
int Com_Holder(int port, std::string &program);

// Releases every port this process holds (on every way out of the program:
// an exclusive claim must not outlive it).
void CloseCom_All();
