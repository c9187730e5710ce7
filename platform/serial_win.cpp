// Serial ports over Win32.  \\.\COMn is opened without sharing, which the
// system makes exclusive: a port another program holds does not open.  A
// read waits for its first byte inside ReadFile (COMMTIMEOUTS), never
// longer than the engine's deadline, and takes what has come with it.
#include "platform/serial.h"
#include "platform/serial_backend.h"

#include "platform/orn_status.h"
#include "platform/port_map.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <windows.h>

namespace {

struct OpenPort {
    HANDLE handle = INVALID_HANDLE_VALUE;   // while open
    double timeout_s = 0;                   // deadline of one ComRd / ComWrt call
    DCB found{};                            // the line settings at open, put back at close
    COMMTIMEOUTS found_timeouts{};
    COMMTIMEOUTS timeouts{};                // those set now
    bool timeouts_set = false;
    int bits_per_second = 9600;
};

// Ports this process holds, indexed by port number (slot 0 unused).
OpenPort sPorts[COM_PORT_MAX + 1];

double sDefaultTimeout = COM_DEFAULT_TIMEOUT_S;

// A read that waits is cut into waits of at most this long: a device that
// vanishes without failing the pending read (as some drivers, and Wine on
// a pty, do) is noticed between them.
constexpr DWORD kLongestWaitMs = 100;

// Delay sleeps to this short of its mark and spins the rest: the system's
// timer ticks every 15.6 ms unless a program has asked for finer.
constexpr double kDelaySpinS = 0.016;

bool valid_port(int port) { return port >= COM_PORT_MIN && port <= COM_PORT_MAX; }

OpenPort *open_port(int port)
{
    if (!valid_port(port) || sPorts[port].handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return &sPorts[port];
}

// A failed call on an open port: the device is gone, or the call failed.
int io_error(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:       // what a removed USB serial device answers
    case ERROR_BAD_COMMAND:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_NOT_READY:
    case ERROR_GEN_FAILURE:
    case ERROR_INVALID_HANDLE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_BAD_UNIT:
        return COM_ERR_GONE;
    default:
        return COM_ERR_IO;
    }
}

// Why \\.\COMn does not open.
int open_error(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:       // held open by another program
    case ERROR_SHARING_VIOLATION:
        return COM_ERR_BUSY;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
    case ERROR_GEN_FAILURE:
        return COM_ERR_NO_DEVICE;
    default:
        return COM_ERR_NOT_SERIAL;
    }
}

bool same(const COMMTIMEOUTS &a, const COMMTIMEOUTS &b)
{
    return a.ReadIntervalTimeout == b.ReadIntervalTimeout &&
           a.ReadTotalTimeoutMultiplier == b.ReadTotalTimeoutMultiplier &&
           a.ReadTotalTimeoutConstant == b.ReadTotalTimeoutConstant &&
           a.WriteTotalTimeoutMultiplier == b.WriteTotalTimeoutMultiplier &&
           a.WriteTotalTimeoutConstant == b.WriteTotalTimeoutConstant;
}

DWORD milliseconds(double s)
{
    if (!(s > 0))
        return 0;
    double ms = std::ceil(s * 1000);
    return ms >= 0xFFFFFFF0 ? 0xFFFFFFF0 : (DWORD)ms;
}

// Reads return as the timeouts say; writes end after the port's time-out.
bool set_timeouts(OpenPort &p, DWORD interval, DWORD multiplier, DWORD constant)
{
    COMMTIMEOUTS t{interval, multiplier, constant, 0, std::max<DWORD>(1, milliseconds(p.timeout_s))};
    if (p.timeouts_set && same(t, p.timeouts))
        return true;
    if (!SetCommTimeouts(p.handle, &t))
        return false;
    p.timeouts = t;
    p.timeouts_set = true;
    return true;
}

// What has come: at most count bytes, at once.
int read_waiting(OpenPort &p, unsigned char *bytes, int count)
{
    DWORD errors = 0;
    COMSTAT stat{};
    if (!ClearCommError(p.handle, &errors, &stat))
        return io_error(GetLastError());
    DWORD want = std::min<DWORD>((DWORD)count, stat.cbInQue);
    if (want == 0)
        return 0;
    // Interval MAXDWORD, totals 0: the bytes already received, no wait.
    if (!set_timeouts(p, MAXDWORD, 0, 0))
        return io_error(GetLastError());
    DWORD got = 0;
    if (!ReadFile(p.handle, bytes, want, &got, nullptr))
        return io_error(GetLastError());
    return (int)got;
}

int set_raw_9600_8n1(HANDLE h, const DCB &found)
{
    DCB d = found;
    d.DCBlength = sizeof d;
    d.BaudRate = CBR_9600;
    d.ByteSize = 8;
    d.Parity = NOPARITY;
    d.StopBits = ONESTOPBIT;
    d.fBinary = TRUE;
    d.fParity = FALSE;
    d.fOutxCtsFlow = FALSE;
    d.fOutxDsrFlow = FALSE;
    d.fDtrControl = DTR_CONTROL_ENABLE;   // as a POSIX open raises DTR and RTS
    d.fRtsControl = RTS_CONTROL_ENABLE;
    d.fDsrSensitivity = FALSE;
    d.fTXContinueOnXoff = TRUE;
    d.fOutX = FALSE;
    d.fInX = FALSE;
    d.fErrorChar = FALSE;
    d.fNull = FALSE;
    d.fAbortOnError = FALSE;
    return SetCommState(h, &d) ? 0 : COM_ERR_NOT_SERIAL;
}

void release(OpenPort &p)
{
    // The port is left as it was found.
    SetCommState(p.handle, &p.found);
    SetCommTimeouts(p.handle, &p.found_timeouts);
    CloseHandle(p.handle);
    p.handle = INVALID_HANDLE_VALUE;
    p.timeouts_set = false;
}

bool still_there(OpenPort &p)
{
    DWORD errors = 0;
    COMSTAT stat{};
    return ClearCommError(p.handle, &errors, &stat) != 0;
}

}  // namespace

int OpenCom(int port, const char * /*device_name*/)
{
    if (!valid_port(port))
        return COM_ERR_BAD_PORT;
    OpenPort &p = sPorts[port];
    if (p.handle != INVALID_HANDLE_VALUE) {
        if (still_there(p))
            return 0;
        release(p);
    }
    std::wstring path = L"\\\\.\\COM" + std::to_wstring(port);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return open_error(GetLastError());
    DCB found{};
    found.DCBlength = sizeof found;
    COMMTIMEOUTS found_timeouts{};
    int status = 0;
    if (GetFileType(h) != FILE_TYPE_CHAR || !GetCommState(h, &found) || !GetCommTimeouts(h, &found_timeouts))
        status = COM_ERR_NOT_SERIAL;
    else if ((status = set_raw_9600_8n1(h, found)) < 0)
        SetCommState(h, &found);
    if (status < 0) {
        CloseHandle(h);
        return status;
    }
    SetupComm(h, 4096, 4096);   // a request for room; drivers may keep their own
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    p.handle = h;
    p.timeout_s = sDefaultTimeout;
    p.found = found;
    p.found_timeouts = found_timeouts;
    p.timeouts_set = false;
    return 0;
}

int CloseCom(int port)
{
    OpenPort *p = open_port(port);
    if (!p)
        return valid_port(port) ? COM_ERR_NOT_OPEN : COM_ERR_BAD_PORT;
    release(*p);
    return 0;
}

void CloseCom_All()
{
    for (int port = COM_PORT_MIN; port <= COM_PORT_MAX; ++port)
        if (sPorts[port].handle != INVALID_HANDLE_VALUE)
            release(sPorts[port]);
}

int FlushInQ(int port)
{
    OpenPort *p = open_port(port);
    if (!p)
        return COM_ERR_NOT_OPEN;
    return PurgeComm(p->handle, PURGE_RXCLEAR | PURGE_RXABORT) ? 0 : io_error(GetLastError());
}

int FlushOutQ(int port)
{
    OpenPort *p = open_port(port);
    if (!p)
        return COM_ERR_NOT_OPEN;
    return PurgeComm(p->handle, PURGE_TXCLEAR | PURGE_TXABORT) ? 0 : io_error(GetLastError());
}

int ComWrt(int port, const void *buffer, int count)
{
    OpenPort *p = open_port(port);
    if (!p)
        return COM_ERR_NOT_OPEN;
    if (count < 0 || (count > 0 && !buffer))
        return ORN_BAD_ARGUMENT;
    if (count == 0)
        return 0;
    // The write time-out of the timeouts set is the port's whole deadline.
    if (!p->timeouts_set && !set_timeouts(*p, MAXDWORD, 0, 0))
        return io_error(GetLastError());
    DWORD sent = 0;
    if (!WriteFile(p->handle, buffer, (DWORD)count, &sent, nullptr))
        return io_error(GetLastError());
    if ((int)sent < count && sent == 0)
        return COM_ERR_WRITE_TIMEOUT;
    return (int)sent;
}

int ComRd_Some(int port, void *buffer, int count, double deadline_s)
{
    OpenPort *p = open_port(port);
    if (!p)
        return COM_ERR_NOT_OPEN;
    if (count < 0 || (count > 0 && !buffer))
        return ORN_BAD_ARGUMENT;
    if (count == 0)
        return 0;
    unsigned char *bytes = static_cast<unsigned char *>(buffer);
    for (;;) {
        int n = read_waiting(*p, bytes, count);
        if (n != 0)
            return n;
        double left = deadline_s - Monotonic_S();
        if (!(left > 0))
            return 0;
        // Interval and multiplier MAXDWORD, a constant: ReadFile returns
        // with the first byte that comes, or with none when the constant
        // has passed.  One byte is asked for, so that the wait ends with it
        // on every driver; what came with it is taken after.
        if (!set_timeouts(*p, MAXDWORD, MAXDWORD, std::clamp<DWORD>(milliseconds(left), 1, kLongestWaitMs)))
            return io_error(GetLastError());
        DWORD got = 0;
        if (!ReadFile(p->handle, bytes, 1, &got, nullptr))
            return io_error(GetLastError());
        if (got == 1) {
            int more = count > 1 ? read_waiting(*p, bytes + 1, count - 1) : 0;
            return more > 0 ? 1 + more : 1;
        }
    }
}

int ComRd(int port, void *buffer, int count)
{
    OpenPort *p = open_port(port);
    if (!p)
        return COM_ERR_NOT_OPEN;
    if (count < 0 || (count > 0 && !buffer))
        return ORN_BAD_ARGUMENT;
    unsigned char *bytes = static_cast<unsigned char *>(buffer);
    double deadline = Monotonic_S() + p->timeout_s;
    int got = 0;
    while (got < count) {
        int n = ComRd_Some(port, bytes + got, count - got, deadline);
        if (n < 0)
            return n;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

int SetComTime(int port, double seconds)
{
    OpenPort *p = open_port(port);
    if (!p)
        return COM_ERR_NOT_OPEN;
    if (!(seconds >= 0))
        return ORN_BAD_ARGUMENT;
    p->timeout_s = seconds;
    p->timeouts_set = false;   // the write time-out follows
    return 0;
}

double GetComTime(int port)
{
    OpenPort *p = open_port(port);
    return p ? p->timeout_s : sDefaultTimeout;
}

void Com_Set_Default_Timeout(double seconds)
{
    if (seconds >= 0)
        sDefaultTimeout = seconds;
}

double Monotonic_S()
{
    static const double ticks_per_s = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return (double)f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / ticks_per_s;
}

void Sleep_S(double seconds)
{
    if (seconds > 0)
        Sleep(milliseconds(seconds));
}

void Delay(double seconds)
{
    if (!(seconds > 0))
        return;
    double until = Monotonic_S() + seconds;
    if (seconds > kDelaySpinS)
        Sleep((DWORD)((seconds - kDelaySpinS) * 1000));
    while (Monotonic_S() < until) {
    }
}

int Com_Holder(int /*port*/, std::string &program)
{
    // Windows does not tell which process holds a COM port.
    program.clear();
    return 0;
}

namespace {

int win32_open(int port)
{
    return OpenCom(port, "");
}

int win32_speed(int port)
{
    OpenPort *p = open_port(port);
    return p ? p->bits_per_second : 9600;
}

}  // namespace

const SerialBackend kWin32Line = {
    "win32", win32_open, CloseCom, FlushInQ, FlushOutQ, ComWrt, ComRd_Some, GetComTime, win32_speed, Delay,
};

const SerialBackend *Local_Line()
{
    return &kWin32Line;
}
