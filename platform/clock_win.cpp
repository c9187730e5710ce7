// The wall clock on Windows.
#include "platform/clock.h"

#include <cmath>
#include <cstdio>

#include <windows.h>

namespace {

// FILETIME counts 100 ns from 1601; the Unix epoch is this many of them later.
constexpr long long kUnixEpochTicks = 116444736000000000LL;

long long ticks_of(const FILETIME &f)
{
    // FILETIME splits its 64-bit tick count into two 32-bit halves; this joins them.
    return ((long long)f.dwHighDateTime << 32) | f.dwLowDateTime;
}

// The local time of a wall-clock time, its milliseconds and its offset
// from UTC in minutes.
SYSTEMTIME local_of(double wall_s, long &millis, long &offset_minutes)
{
    double whole = std::floor(wall_s);
    millis = (long)std::lround((wall_s - whole) * 1000);
    // Rounding can reach 1000 (12.9996 s); the carry moves it into the next second.
    if (millis >= 1000) {
        millis -= 1000;
        whole += 1;
    }
    // One second is 10,000,000 ticks of 100 ns; adding the epoch gives a FILETIME count.
    long long ticks = (long long)whole * 10000000LL + kUnixEpochTicks;
    FILETIME utc_file{(DWORD)(ticks & 0xFFFFFFFF), (DWORD)(ticks >> 32)};
    SYSTEMTIME utc{}, local{};
    FileTimeToSystemTime(&utc_file, &utc);
    // When no local conversion is possible the time stays in UTC and the offset comes out 0.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        local = utc;
    FILETIME local_file;
    SystemTimeToFileTime(&local, &local_file);
    // Local minus UTC ticks over 600,000,000 ticks per minute: one hour ahead gives 36,000,000,000
    // / 600,000,000 = 60.
    offset_minutes = (long)((ticks_of(local_file) - ticks) / 600000000LL);
    return local;
}

}  // namespace

double Wall_Clock_S()
{
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return (double)(ticks_of(now) - kUnixEpochTicks) / 1e7;
}

std::string Local_Time_Text(double wall_s)
{
    long millis = 0, offset = 0;
    SYSTEMTIME t = local_of(wall_s, millis, offset);
    char out[32];
    std::snprintf(out, sizeof out, "%02u:%02u:%02u.%03ld", t.wHour, t.wMinute, t.wSecond, millis);
    return out;
}

std::string Local_Time_Iso(double wall_s)
{
    long millis = 0, offset = 0;
    SYSTEMTIME t = local_of(wall_s, millis, offset);
    char sign = offset < 0 ? '-' : '+';
    // The sign is taken apart first so that -330 minutes prints "-05:30" rather than a negative
    // remainder.
    if (offset < 0)
        offset = -offset;
    char out[64];
    std::snprintf(out, sizeof out, "%04u-%02u-%02uT%02u:%02u:%02u.%03ld%c%02ld:%02ld", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond, millis, sign, offset / 60, offset % 60);
    return out;
}
