// Windows to watch the converter by: the traffic monitor (every exchange
// as it happens, decoded) and the data-buffer window (the 500 words as a
// grid in a chosen format, exported, recorded and plotted).
#pragma once

#include "config/buffer_view.h"

// A read of the data buffer arrived: the open window, the recording and
// the plot follow it.
void Views_Buffer_Read(const BufferWords &words);
// The windows' texts in the current language.
void Views_Language();

void View_Traffic_F(int menubar, int item, void *callback_data, int panel);
void View_Buffer_F(int menubar, int item, void *callback_data, int panel);
// View > Dark theme: the program's dark palette, or the desktop's; kept
// for the next start.
void View_Dark_F(int menubar, int item, void *callback_data, int panel);
// View > Addresses in hex, View > Register numbers: how the command
// tables show their rows; kept for the next start.
void View_Hex_F(int menubar, int item, void *callback_data, int panel);
void View_Registers_F(int menubar, int item, void *callback_data, int panel);
// At start-up: the theme and the views chosen last time.
void Views_Recall_Choices();
int Traffic_Panel_F(int panel, int event, void *callback_data, int data1, int data2);
int Traffic_Pause_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int Traffic_Clear_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int Traffic_Filter_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int Traffic_Save_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int Bufwin_Panel_F(int panel, int event, void *callback_data, int data1, int data2);
int Bufwin_Format_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int Bufwin_Export_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int Bufwin_Record_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int Bufwin_Plot_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int Bufwin_Grid_F(int panel, int control, int event, void *callback_data, int data1, int data2);
