/*
 * Converts wall-clock seconds to local-time text on POSIX: both formatters go through local_of,
 * which splits off rounded milliseconds and converts the whole second with localtime_r.
 */
#include "platform/clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

tm local_of(double wall_s, long &millis)
{
    double whole = std::floor(wall_s);
    millis = (long)std::lround((wall_s - whole) * 1000);
    // Rounding can reach 1000, e.g. 12.9996 s gives lround(999.6) = 1000; the carry makes it 13 s
    // and 0 ms.
    if (millis >= 1000) {
        millis -= 1000;
        whole += 1;
    }
    time_t t = (time_t)whole;
    tm local{};
    localtime_r(&t, &local);
    return local;
}

}  // namespace

double Wall_Clock_S()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

std::string Local_Time_Text(double wall_s)
{
    long millis = 0;
    tm local = local_of(wall_s, millis);
    char out[32];
    std::snprintf(out, sizeof out, "%02d:%02d:%02d.%03ld", local.tm_hour, local.tm_min, local.tm_sec, millis);
    return out;
}

std::string Local_Time_Iso(double wall_s)
{
    long millis = 0;
    tm local = local_of(wall_s, millis);
    char stamp[32], zone[8];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(zone, sizeof zone, "%z", &local);   // "+0100"
    char out[64];
    // %z gives "+0100"; its first three and last two characters make "+01:00".
    std::snprintf(out, sizeof out, "%s.%03ld%.3s:%.2s", stamp, millis, zone, zone + 3);
    return out;
}
