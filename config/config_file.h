// A whole configuration in a file: a versioned JSON format, and a plain
// text listing for people.  Reading a file never touches a device.
//
//   {"format": "orn-config/1", "ident": 18, "mode": 3, "device_id": 1,
//    "tx1": {"baud": 3, "format": 0, "timeout": 1000, "interval": 100,
//            "commands": [[1, 3, 0, 10], ... 40 rows]},
//    "tx2": {...}}
//
// A command row is [slave, function, address, count]: function 0 (no
// command), 3, 4, 5, 6 or 16; slave 0-255; address and count 0-65535.
#pragma once

#include "config/configuration.h"

#include <string>
#include <vector>

inline constexpr char CONFIG_FORMAT[] = "orn-config/1";
inline constexpr size_t CONFIG_FILE_MAX = 1 << 20;   // a configuration is under 10 KiB

// The file's text.  A row whose function byte is none of the six codes
// goes in as 0 (as the panel shows it: "N"), and a warning says so.
std::string Config_To_Json(const Configuration &c, std::vector<std::string> *warnings = nullptr);

// Reads a file's text into c.  Unknown keys are ignored with a warning; a
// missing key or a value of the wrong kind or out of range refuses the
// whole text (c untouched) with error naming the key and why.
bool Config_From_Json(const std::string &text, Configuration &c, std::string &error,
                      std::vector<std::string> &warnings);

// The same on files; a file over CONFIG_FILE_MAX is refused unread.
bool Config_Load_File(const std::string &path, Configuration &c, std::string &error,
                      std::vector<std::string> &warnings);
// Any text saved whole as a file the user keeps (the text form of a
// configuration): false, with the file and the system's words in error.
bool Config_Save_Text(const std::string &path, const std::string &text, std::string &error);
bool Config_Save_File(const std::string &path, const Configuration &c, std::string &error,
                      std::vector<std::string> *warnings = nullptr);

// For people: one "key = value" line per setting, the mode spelled out,
// and the command rows of each port.
std::string Config_To_Text(const Configuration &c);

// The function code a command row's byte stands for: itself when it is one
// of 0, 3, 4, 5, 6, 16, else 0.
int Config_Function_Code(int byte);
