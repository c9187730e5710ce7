// The File menu: a whole configuration saved to a file, opened from one,
// and compared with what the converter holds.
#pragma once

void Open_Config_F(int menubar, int item, void *callback_data, int panel);
void Save_Config_F(int menubar, int item, void *callback_data, int panel);
void Compare_Config_F(int menubar, int item, void *callback_data, int panel);
// Ctrl+S: to the file the offline panel came from, else asked where.
void Save_Now_F(int menubar, int item, void *callback_data, int panel);
// The command rows the panel would send, against the Modbus rules: each
// finding by table and row, as `orn-config check` lists them.
void Check_Rows_F(int menubar, int item, void *callback_data, int panel);
