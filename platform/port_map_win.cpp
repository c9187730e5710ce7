// Port numbers on Windows are the system's own: port n is \\.\COMn.
#include "platform/port_map.h"

#include "platform/net_port.h"

#include "platform/device_names.h"
#include "platform/win_text.h"

#include <cstdlib>

#include <windows.h>

namespace {

// "COM7" or "\\.\COM7" (any case): 7; 0 for anything else.
int number_of_name(const std::string &name)
{
    int n = Port_Number_Of_Name(name);
    return n > 0 ? n : 0;
}

std::string environment(const wchar_t *name)
{
    const wchar_t *value = _wgetenv(name);
    return value ? Win_Utf8(value) : "";
}

}  // namespace

std::string Port_Run_Dir()
{
    std::string dir = environment(L"ORN_RUN_DIR");
    if (!dir.empty())
        return dir;
    std::string local = environment(L"LOCALAPPDATA");
    if (!local.empty())
        return local + "\\orn-config";
    std::string temp = environment(L"TEMP");
    return (temp.empty() ? std::string("C:\\Temp") : temp) + "\\orn-config";
}

std::string Port_Device_Path(int port)
{
    if (port < COM_PORT_MIN || port > COM_PORT_MAX)
        return "";
    return "\\\\.\\COM" + std::to_string(port);
}

int Port_Number_Of_Node(const std::string &node)
{
    return number_of_name(node);
}

int Port_Attach_Node(const std::string &node)
{
    // Every port Windows can open has a number of its own.
    return number_of_name(node);
}

std::string Port_Node_Of(int port)
{
    return Net_Port_Text(port);   // COM ports are named by their number alone
}

int Port_Number_Of_Path(const std::string &path, std::string &node)
{
    int n = number_of_name(path);
    if (!n)
        return -1;
    node.clear();
    return n;
}
