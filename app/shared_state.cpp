/*
 * Defines the globals shared_state.h declares; the ints start at zero.
 */
#include "app/shared_state.h"

int gvPanel;
int gvScan;
int gvMenu;
ModbusLink gvLink;
int gvLang;
int gQuit;
int gvDeviceId;
int gvModeWord;
