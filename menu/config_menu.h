// The File menu: a whole configuration saved to a file, opened from one,
// and compared with what the converter holds.
#pragma once

void Open_Config_F(int menubar, int item, void *callback_data, int panel);
void Save_Config_F(int menubar, int item, void *callback_data, int panel);
void Compare_Config_F(int menubar, int item, void *callback_data, int panel);
