// The serial ports Windows knows, as Device Manager names them: the ports
// class and the devices that offer the COM port interface (SetupAPI), then
// the ports the system's serial map holds that neither listed.
#include "platform/device_list.h"

#include "platform/device_names.h"
#include "platform/win_text.h"

#include <set>
#include <vector>

#include <windows.h>
#include <setupapi.h>

namespace {

// {4D36E978-E325-11CE-BFC1-08002BE10318}: the "Ports (COM & LPT)" class.
const GUID kPortsClass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
// {86E0D1E0-8089-11D0-9CE4-08003E301F73}: GUID_DEVINTERFACE_COMPORT.
const GUID kComPortInterface = {0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};

// A registry string of bytes as given: up to its first zero, which the
// system does not promise.
std::u16string from_bytes(const std::vector<BYTE> &bytes, DWORD size)
{
    std::u16string s;
    for (DWORD i = 0; i + 1 < size && i + 1 < bytes.size(); i += 2) {
        char16_t c = (char16_t)(bytes[i] | (bytes[i + 1] << 8));
        if (c == 0)
            break;
        s += c;
    }
    return s;
}

std::u16string device_property(HDEVINFO set, SP_DEVINFO_DATA &info, DWORD property)
{
    DWORD type = 0, needed = 0;
    std::vector<BYTE> buffer(512);
    for (int tries = 0; tries < 3; ++tries) {
        if (SetupDiGetDeviceRegistryPropertyW(set, &info, property, &type, buffer.data(), (DWORD)buffer.size(),
                                              &needed)) {
            return type == REG_SZ ? from_bytes(buffer, needed) : std::u16string();
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed > 65536)
            break;
        buffer.resize(needed);
    }
    return {};
}

std::u16string registry_string(HKEY key, const wchar_t *name)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ ||
        size > 65536)
        return {};
    std::vector<BYTE> buffer(size + 2);
    if (RegQueryValueExW(key, name, nullptr, &type, buffer.data(), &size) != ERROR_SUCCESS)
        return {};
    return from_bytes(buffer, size);
}

std::u16string port_name(HDEVINFO set, SP_DEVINFO_DATA &info)
{
    HKEY key = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    std::u16string name = registry_string(key, L"PortName");
    RegCloseKey(key);
    return name;
}

// Adds the lines of the devices of one set; false when the set cannot be had.
bool list_set(const GUID &guid, DWORD flags, std::vector<std::string> &names, std::set<int> &seen)
{
    HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr, flags | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return false;
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
        std::u16string port = port_name(set, info);
        int number = Com_Port_Number(port);
        if (!number || seen.count(number))
            continue;
        std::u16string name = device_property(set, info, SPDRP_FRIENDLYNAME);
        if (name.empty())
            name = device_property(set, info, SPDRP_DEVICEDESC);
        std::string line = Com_Port_Line(name, port);
        if (line.empty())
            continue;
        seen.insert(number);
        names.push_back(line);
    }
    SetupDiDestroyDeviceInfoList(set);
    return true;
}

// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: every serial port the drivers made,
// including those of drivers that register in no class.
bool list_serial_map(std::vector<std::string> &names, std::set<int> &seen)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return false;
    for (DWORD i = 0; i < 1024; ++i) {
        wchar_t value_name[256];
        DWORD name_length = 256, type = 0;
        BYTE data[512];
        DWORD size = sizeof data - 2;
        LONG r = RegEnumValueW(key, i, value_name, &name_length, nullptr, &type, data, &size);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS || type != REG_SZ)
            continue;
        std::u16string port = from_bytes(std::vector<BYTE>(data, data + size), size);
        int number = Com_Port_Number(port);
        if (!number || seen.count(number))
            continue;
        seen.insert(number);
        names.push_back(Com_Port_Line(u"", port));
    }
    RegCloseKey(key);
    return true;
}

}  // namespace

void Device_List_Set_Sys_Root(const std::string & /*root*/)
{
    // Windows lists its devices through SetupAPI alone.
}

bool Device_List_Friendly_Names(std::vector<std::string> &names)
{
    names.clear();
    std::set<int> seen;
    bool listed = list_set(kPortsClass, 0, names, seen);
    listed |= list_set(kComPortInterface, DIGCF_DEVICEINTERFACE, names, seen);
    listed |= list_serial_map(names, seen);
    return listed;
}
