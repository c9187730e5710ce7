// Which control of the main panel shows each setting of the converter: the
// panel's own map, kept beside its ids.  The settings themselves (config/)
// know nothing of controls.
#pragma once

#include "config/configuration.h"

// The control that shows a setting; 0 for one the panel shows otherwise
// (the mode has its four toggles).
int Setting_Control(const Setting &s);
// The setting a control shows, or null.
const Setting *Setting_Of_Control(int control);
