// The network ports of the scan panel: serial servers on other machines
// (ser2net, raw TCP or RFC 2217) that the user added, remembered from run
// to run and listed after the serial ports.  They are not opened by a scan
// (a connection may take seconds); picking one makes first contact as for
// any port, through the device session.
#pragma once

#include <string>

// Appends the remembered network ports to the port list; the one whose
// address is `last` (the port last read from) goes into *remembered.
void Network_Ports_List(const std::string &last, int *remembered);

// Remove is dimmed unless the port picked in the list is a network port.
void Network_Ports_Refresh();

// The buttons: Add network port... asks for host, TCP port and kind, lists
// it and connects to it; Remove takes the picked network port out.
int Scan_Add_Network_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int Scan_Remove_Network_F(int panel, int control, int event, void *callback_data, int data1, int data2);
