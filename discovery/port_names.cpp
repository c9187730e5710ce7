/*
 * Scans device-line text character by character for a "(COMn)" port mark and for the word
 * "Modbus".
 */
#include "discovery/port_names.h"

int find_COMx(const char *line)
{
    static const char kAwaited[] = "(COM";   // looked for in order, gaps allowed
    int state = 0;
    long number = 0;
    bool digits = false;
    for (const char *p = line; *p; ++p) {
        if (state < 4) {
            // The letters of "(COM" must come in order, with anything between them skipped, so
            // digits before the mark never count.
            if (*p == kAwaited[state])
                ++state;
        } else if (*p == ')') {
            return digits && number >= 1 && number <= 256 ? (int)number : 0;
        } else if (*p >= '0' && *p <= '9') {
            digits = true;
            // "(COM12345)" stops at 1234, then gives 0.
            if (number <= 256)   // past 256 it is out of range anyway
                number = number * 10 + (*p - '0');
        }
    }
    return 0;
}

int find_COMx_ORN(const char *line)
{
    static const char kWord[] = "Modbus";
    int matched = 0;
    for (const char *p = line; *p; ++p) {
        // Counts the letters matched in a row, case sensitive.
        matched = *p == kWord[matched] ? matched + 1 : 0;
        if (matched == 6)
            return 1;
    }
    return 0;
}
