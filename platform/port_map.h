// The mapping between the port numbers the program speaks of ("COM%d",
// 1..256) and the device nodes of this system.  It is a fixed formula over
// the kernel's own node numbers, so a device keeps its number for as long as
// it stays plugged in, and no two nodes share a number:
//
//   COM1   .. COM32    /dev/ttyS0   .. /dev/ttyS31     on-board UARTs
//   COM33  .. COM96    /dev/ttyUSB0 .. /dev/ttyUSB63   USB serial adapters
//   COM97  .. COM160   /dev/ttyACM0 .. /dev/ttyACM63   USB CDC-ACM devices
//   COM161 .. COM224   /dev/ttyAMA0 .. /dev/ttyAMA63   ARM board UARTs
//   COM225 .. COM256   <run dir>/COM225 .. COM256      virtual ports: links
//                      made by the simulated converter (or by hand) to a pty
//
// The run dir is $ORN_RUN_DIR when set, else $XDG_RUNTIME_DIR/orn-config,
// else the per-user state folder (~/.local/state/orn-config): never a
// folder another user could have made first.  Whoever writes in it makes
// sure it is private (Private_Folder).
//
// On Windows the numbers are the system's own: port n is \\.\COMn, and the
// run dir is %ORN_RUN_DIR%, else %LOCALAPPDATA%\orn-config.
#pragma once

#include <string>

inline constexpr int COM_PORT_MIN = 1;
inline constexpr int COM_PORT_MAX = 256;
inline constexpr int COM_PORT_VIRTUAL_FIRST = 225;   // first number of the run-dir links

// The device node of port n, or "" when n is outside 1..256.
std::string Port_Device_Path(int port);

// The port number of a device node ("/dev/ttyACM0" gives 97, a run-dir
// link "…/COM230" gives 230), or 0 when the node has no number.
int Port_Number_Of_Node(const std::string &node);

// The per-user folder that holds the virtual-port links; not created here.
std::string Port_Run_Dir();

// The device node port n reaches now, links followed ("/dev/pts/3" for a
// run-folder link to a pty), or its path when it leads nowhere; "" where
// the system names a port by its number alone (Windows).  A network port's
// address ("tcp://cabinet-pi:3001", see net_port.h).
std::string Port_Node_Of(int port);

// The port a path names (a device node of the numbered families, a link
// to one, a run-folder link, or a node that a run-folder link leads to):
// its number; 0 when it has none; -1 when the path leads to nothing.
// node receives the device node the path leads to.
int Port_Number_Of_Path(const std::string &path, std::string &node);

// A device node that has no number of its own (a pty such as /dev/pts/5, a
// link outside the run folder), given by its path: this process reaches it
// through a virtual number that no run-folder link holds, taken from COM256
// down, and Port_Device_Path gives that node for the number from then on.
// The number is this process's alone; other processes do not see it.  The
// number, or 0 when every virtual number is taken.
int Port_Attach_Node(const std::string &node);
