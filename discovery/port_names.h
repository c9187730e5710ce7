// What a device line of the port listing says: its port mark, and whether
// it names the converter.  Plain functions on text, shared by the scan
// panel and the command line.
#pragma once

// The port number of a device line's mark "(COMn)", 1..256, or 0.
int find_COMx(const char *line);
// 1 when the line contains "Modbus", else 0.
int find_COMx_ORN(const char *line);
