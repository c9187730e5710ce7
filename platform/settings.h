// Small choices the window keeps for its user between runs: where the
// window was, the Maximise tick, the last port, the last folders.  They
// live in $XDG_CONFIG_HOME/orn-config/orn-config.conf (~/.config/... when
// unset; %LOCALAPPDATA%\orn-config\orn-config.conf on Windows), decided again at every call so tests may point elsewhere.  A
// file that cannot be read or written only means nothing is remembered.
#pragma once

#include <string>

// The value kept under key, "" when there is none.
std::string Setting_Get(const std::string &key);
// Keeps value under key ("" forgets it).
void Setting_Put(const std::string &key, const std::string &value);
// The file the settings live in.
std::string Settings_File();
