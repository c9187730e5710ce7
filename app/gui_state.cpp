/*
 * Holds the one definition of gv, the GUI state every module shares.
 */
#include "ui/gui_state.h"

GuiState gv;
