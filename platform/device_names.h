// The line a serial port gets in the device listing on Windows, made from
// what the system's device registry says of it: the friendly name Device
// Manager shows ("USB-SERIAL CH340 (COM3)") and the port name the driver
// keeps ("COM3").  A pure function, so that its rules can be tried on any
// system with names as real devices give them.
#pragma once

#include <string>

// "NAME (COMn)": the friendly name in UTF-8 (an unpaired surrogate becomes
// U+FFFD, control characters are dropped, spaces trimmed; an empty name
// becomes "Serial port"), with the mark it carries at its end replaced by
// the one of the port name, or with that mark added when it carries none.
// Parentheses in the name that would be read as the start of the mark
// ("(CO2 Monitor)") become brackets, so that the mark is found where it
// is.  "" when the port name is no "COMn" with n from 1 to 256 (a printer
// port, a virtual port of another naming), which the program cannot open.
std::string Com_Port_Line(const std::u16string &friendly_name, const std::u16string &port_name);

// The number of a port name "COM7" (any case, spaces around allowed), or 0.
int Com_Port_Number(const std::u16string &port_name);

// The one rule of port names, for every system: "COM7", "com7" or
// "\\.\COM7" gives 7; -1 for "COM" and digits that name no port 1..256
// ("COM0", "COM07", "COM300"); 0 for any other text.
int Port_Number_Of_Name(const std::string &name);
