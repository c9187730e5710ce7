// Small text files, written whole.  Paths are UTF-8 on every system.
#pragma once

#include <string>

// Makes the file hold exactly text, as fopen "w" would.  The old bytes are
// overwritten in place and the rest cut off afterwards: truncating a
// non-empty file first costs the file system half a millisecond, which a
// diagnostic file rewritten by every exchange must not.  A link in the
// file's place is not followed (the file is the program's own).  False when
// the file cannot be written.
bool Text_File_Replace(const char *name, const std::string &text);

// Whose a file is: the program's own small files are never reached through
// a link (someone else put it there); the user's may be.
enum class FileOf { program, user };

// Adds text at the end, creating the file if needed ("a"); a link in the
// place of the program's own file is not followed.
bool Text_File_Append(const char *name, const std::string &text, FileOf whose = FileOf::program);

// Reads the whole file into text: 1; 0 when it cannot be read; -1 when it
// holds more than limit bytes (not read further).
int Text_File_Read(const std::string &path, std::string &text, size_t limit);

// Saves a file the user keeps: text goes to a temporary file of its own
// beside it, is flushed to disk, and then takes the file's place in one
// step.  The file keeps its mode; a link keeps leading to the file, which
// is replaced.  A failure (a full disk, a folder that may not be written)
// leaves the old file whole and no temporary file behind: false, and why
// receives the system's words ("No space left on device") when given.
bool Text_File_Save(const std::string &path, const std::string &text, std::string *why = nullptr);

// The size of a file in bytes, or -1 when there is none.
long Text_File_Size(const char *name);
