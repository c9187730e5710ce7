// Small text files, written whole.  Paths are UTF-8 on every system.
#pragma once

#include <string>

// Makes the file hold exactly text, as fopen "w" would.  The old bytes are
// overwritten in place and the rest cut off afterwards: truncating a
// non-empty file first costs the file system half a millisecond, which a
// diagnostic file rewritten by every exchange must not.  False when the
// file cannot be written.
bool Text_File_Replace(const char *name, const std::string &text);

// Adds text at the end, creating the file if needed ("a").
bool Text_File_Append(const char *name, const std::string &text);

// Reads the whole file into text: 1; 0 when it cannot be read; -1 when it
// holds more than limit bytes (not read further).
int Text_File_Read(const std::string &path, std::string &text, size_t limit);

// Makes the file hold exactly text, written to a temporary file beside it
// that then takes its place: a failure leaves the old file as it was and
// no temporary file behind.  False when it cannot be written.
bool Text_File_Save(const std::string &path, const std::string &text);

// The size of a file in bytes, or -1 when there is none.
long Text_File_Size(const char *name);
