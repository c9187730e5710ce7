// The wall clock, for times people read (the monotonic clock is in
// serial.h).
#pragma once

#include <string>

// Seconds since 1970 (UTC).
double Wall_Clock_S();
// A wall-clock time in local time: "14:05:09.123", or with the date and the
// offset from UTC, ISO 8601: "2026-12-12T14:05:09.123+01:00".
std::string Local_Time_Text(double wall_s);
std::string Local_Time_Iso(double wall_s);
