// The device's configuration on the main panel: Read all, Write all and the
// data buffer with its polling, as entries into the device session, which
// runs them off the window's thread and shows their outcome as it comes.
#pragma once

// Asks for Read all: 1 when it started, 0 while another operation runs.
int Read_all_Paras();
// Asks for Write all of what the main panel shows: 1 when it started; 0
// when the Master/Slave toggles form no valid combination (nothing is
// sent); -1 while another operation runs.
int Write_all_Paras();
// Asks for one read of the 500-word data buffer: 1 when it started, 0
// while another operation runs.
int Read_data_buffer();

int Read_data_buf_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int Rd_buf_T_F(int panel, int control, int event, void *callback_data, int data1, int data2);
