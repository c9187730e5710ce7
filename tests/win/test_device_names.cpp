// The lines of the Windows port listing, made from friendly names and port
// names as real devices give them, read by the same rules as on Linux: the
// port mark gives the number, "Modbus" marks the converter.
#include "discovery/port_names.h"
#include "platform/device_names.h"
#include "platform/text_utf.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceNames, FriendlyNamesBecomeLinesThatTheScanReads)
{
    const struct {
        std::u16string friendly, port;
        const char *line;   // "" when the port is left out
        bool converter;
    } cases[] = {
        // USB serial adapters, as their drivers name them
        {u"USB-SERIAL CH340 (COM3)", u"COM3", "USB-SERIAL CH340 (COM3)", false},
        {u"Silicon Labs CP210x USB to UART Bridge (COM4)", u"COM4", "Silicon Labs CP210x USB to UART Bridge (COM4)",
         false},
        {u"Prolific USB-to-Serial Comm Port (COM5)", u"COM5", "Prolific USB-to-Serial Comm Port (COM5)", false},
        {u"USB Serial Port (COM12)", u"COM12", "USB Serial Port (COM12)", false},
        // the converter, a CDC-ACM device with the system's driver or its own name
        {u"Acme USB Modbus RTU Converter (COM7)", u"COM7", "Acme USB Modbus RTU Converter (COM7)", true},
        {u"USB Serial Device (COM8)", u"COM8", "USB Serial Device (COM8)", false},
        // Bluetooth serial ports: incoming and outgoing
        {u"Standard Serial over Bluetooth link (COM20)", u"COM20", "Standard Serial over Bluetooth link (COM20)",
         false},
        {u"Standard Serial over Bluetooth link (COM21)", u"COM21", "Standard Serial over Bluetooth link (COM21)",
         false},
        // on-board and management ports
        {u"Communications Port (COM1)", u"COM1", "Communications Port (COM1)", false},
        {u"Intel(R) Active Management Technology - SOL (COM256)", u"COM256",
         "Intel(R) Active Management Technology - SOL (COM256)", false},
        // names in other languages, as a localised Windows shows them
        {u"Serielles USB-Gerät (COM9)", u"COM9", "Serielles USB-Gerät (COM9)", false},
        {u"USB 序列裝置 (COM10)", u"COM10", "USB 序列裝置 (COM10)", false},
        {u"通信ポート (COM2)", u"COM2", "通信ポート (COM2)", false},
        {u"Convertisseur Modbus série (COM11)", u"COM11", "Convertisseur Modbus série (COM11)", true},
        // a name whose mark is stale, missing, or of another form
        {u"USB-SERIAL CH340 (COM3)", u"COM6", "USB-SERIAL CH340 (COM6)", false},
        {u"Acme Modbus Gateway", u"COM14", "Acme Modbus Gateway (COM14)", true},
        {u"ELTIMA Virtual Serial Port (COM30->COM31)", u"COM30", "ELTIMA Virtual Serial Port (COM30)", false},
        {u"  Padded name\t(COM15)  ", u" com15 ", "Padded name (COM15)", false},
        {u"", u"COM16", "Serial port (COM16)", false},
        // parentheses the mark's reader would start at
        {u"Acme (CO2 Monitor) Modbus Sensor (COM17)", u"COM17", "Acme [CO2 Monitor] Modbus Sensor (COM17)", true},
        {u"Gadget (COMBO 2) (COM18)", u"COM18", "Gadget [COMBO 2] (COM18)", false},
        // damaged names: control characters, an unpaired surrogate
        {u"Bad\r\nName\x01 (COM19)", u"COM19", "BadName (COM19)", false},
        {std::u16string(u"Half ") + (char16_t)0xD83D + u" (COM22)", u"COM22", "Half \xEF\xBF\xBD (COM22)", false},
        // ports the program cannot open by number
        {u"Printer Port (LPT1)", u"LPT1", "", false},
        {u"com0com - serial port emulator CNCA0", u"CNCA0", "", false},
        {u"Out of range (COM257)", u"COM257", "", false},
        {u"Zero (COM0)", u"COM0", "", false},
        {u"Leading zero (COM07)", u"COM07", "", false},
        {u"No port name", u"", "", false},
    };
    for (const auto &c : cases) {
        std::string line = Com_Port_Line(c.friendly, c.port);
        SCOPED_TRACE(Utf16_To_Utf8(c.friendly) + " / " + Utf16_To_Utf8(c.port));
        EXPECT_EQ(line, c.line);
        if (line.empty())
            continue;
        EXPECT_EQ(find_COMx(line.c_str()), Com_Port_Number(c.port)) << "the scan finds the port's own number";
        EXPECT_EQ(find_COMx_ORN(line.c_str()) == 1, c.converter);
    }
}

}  // namespace
