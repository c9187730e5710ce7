// What the window remembers for its user from one run to the next: the
// main window's place and size, the Maximise tick, the theme, the port last used, the
// network ports added and the folders files were last chosen in.  Nothing here is needed: a
// missing or spoiled settings file only means starting as on a first run.
#pragma once

#include <string>
#include <vector>

// The file dialogs that remember their folder, each its own.
enum class FolderKind {
    commands,         // command tables
    configurations,   // saved configurations
    exports,          // traffic, data buffer and recordings as CSV
};

// The main window's place, the Maximise tick of the scan panel.
void Remember_Window(int panel);
void Recall_Window(int panel);
void Remember_Maximise(int on);
int Recalled_Maximise();   // 0 when never ticked
// The dark theme chosen (View > Dark theme); 0: the desktop's.
void Remember_Dark(int on);
int Recalled_Dark();

// The device line ("USB Serial Device (COM3)") of the port last read from.
void Remember_Port(const std::string &line);
std::string Recalled_Port();

// The network ports added ("rfc2217://cabinet-pi:2217"), in the order
// they were added; what is no address is left out when recalled.
void Remember_Network_Ports(const std::vector<std::string> &addresses);
std::vector<std::string> Recalled_Network_Ports();

// The folder a file of this kind was last chosen in ("" before the first).
void Remember_Folder(FolderKind kind, const std::string &folder);
std::string Recalled_Folder(FolderKind kind);
