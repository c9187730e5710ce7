// Port numbers on Windows are the system's own: port n is \\.\COMn.
#include "platform/port_map.h"

#include "platform/win_text.h"

#include <cstdlib>

#include <windows.h>

namespace {

// "COM7" or "\\.\COM7" (any case): 7; 0 for anything else.
int number_of_name(const std::string &name)
{
    std::string rest = name;
    if (rest.rfind("\\\\.\\", 0) == 0)
        rest = rest.substr(4);
    if (rest.size() < 4 || rest.size() > 6)
        return 0;
    for (int i = 0; i < 3; ++i)
        if ((rest[(size_t)i] & ~0x20) != "COM"[i])
            return 0;
    if (rest[3] == '0')
        return 0;
    int n = 0;
    for (size_t i = 3; i < rest.size(); ++i) {
        if (rest[i] < '0' || rest[i] > '9')
            return 0;
        n = n * 10 + (rest[i] - '0');
    }
    return n >= COM_PORT_MIN && n <= COM_PORT_MAX ? n : 0;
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

std::string Port_Node_Of(int /*port*/)
{
    return "";
}

int Port_Number_Of_Path(const std::string &path, std::string &node)
{
    int n = number_of_name(path);
    if (!n)
        return -1;
    node.clear();
    return n;
}
