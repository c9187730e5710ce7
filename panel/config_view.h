// The configuration on the main panel: shown from a Configuration, taken
// back from the controls.  The mode rule (toggles to mode word, and what a
// master port shows) lives here and nowhere else.
#pragma once

#include "config/device_model.h"

// Toggles, pictures and what each port shows as master, for a mode word;
// a word outside 0-3 shows neither port as master or slave.
void Panel_Show_Mode(int mode);
// What switching one port (1 or 2) to master or slave shows and hides.
void Panel_Show_Port_Role(int port, bool master);
// The device ID field: shown unless both ports are masters.
void Panel_Show_Device_Id_For_Mode(int mode);

void Panel_Show_Setting(const Setting &s, int value);
void Panel_Show_Row(int port, int row, const CommandRow &bytes);
void Panel_Show_Ident(int low_byte);

// Everything but the identification and the device ID (those are the
// device's, not the user's).
void Panel_Show_Configuration(const Configuration &c);

// The mode word the four toggles stand for, or -1 when they form none.
int Panel_Mode_Of_Toggles();
// One port's role as its two toggles give it (1 Tx1, 2 Tx2).
PortRole Panel_Role_Of_Toggles(int port);
// What the panel shows, as a configuration: the mode from the toggles (-1
// when they form no choice), the identification and device ID as the
// device last said.
Configuration Panel_Take_Configuration();

// How the command tables show their rows, as the View menu chose: the
// addresses in hex or decimal, and the register numbers (1-based, 4xxxx,
// 3xxxx, 0xxxx) in a column of their own, the address column then headed
// as the protocol address.  The rows themselves are not touched.
void Panel_Show_Command_View();
