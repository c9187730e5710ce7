#include "discovery/scan_virtual_com_fun.h"

#include "config/session.h"
#include "config/words.h"
#include "discovery/network_ports.h"
#include "discovery/port_names.h"
#include "lang/help_topics.h"
#include "lang/lang_api.h"
#include "platform/device_list.h"
#include "platform/net_port.h"
#include "platform/program_folder.h"
#include "platform/serial.h"
#include "platform/text_file.h"
#include "platform/ui_toolkit.h"
#include "ui/gui_state.h"
#include "ui/remembered.h"
#include "ui/status_text.h"
#include "ui/ui_ids.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kLineMax = 255;   // longer device lines are cut to this

// Reads the next line, without its end, into line; characters past
// kLineMax are dropped.  False at the end of the file: a last line without
// a line end is not handled.
bool read_line(FILE *in, char (&line)[kLineMax + 1])
{
    int n = 0;
    for (int c; (c = std::fgetc(in)) != EOF;) {
        if (c == '\n') {
            line[n] = '\0';
            return true;
        }
        if (n < kLineMax)
            line[n++] = (char)c;
    }
    return false;
}

// Copies the lines of `from` that `keep` accepts into `to`; false when
// either file cannot be opened.
bool filter_lines(const char *from, const char *to, bool (*keep)(const char *))
{
    FILE *in = std::fopen(from, "r");
    if (!in)
        return false;
    std::string kept;
    char line[kLineMax + 1];
    while (read_line(in, line))
        if (keep(line))
            kept += std::string(line) + "\n";
    std::fclose(in);
    return Text_File_Replace(to, kept);
}

bool names_a_port(const char *line) { return find_COMx(line) != 0; }
bool names_the_converter(const char *line) { return find_COMx_ORN(line) == 1; }

}  // namespace

std::string Port_Line(int port)
{
    if (std::string address = Net_Port_Text(port); !address.empty())
        return address;   // a network port is remembered by its address
    FILE *in = std::fopen(Data_File("ALL_COM.txt").c_str(), "r");
    char line[kLineMax + 1];
    std::string found;
    while (in && found.empty() && read_line(in, line))
        if (find_COMx(line) == port)
            found = line;
    if (in)
        std::fclose(in);
    return found;
}

namespace {

// Pass 3: every port of "ALL_COM.txt" that opens goes into the list and
// into "Com_Num.txt".  Under the list: how many there are, and each port
// that does not open with the reason and what to do.  Selected first: the
// port last read from when it is there again, else the converter's
// ("Modbus").
void probe_ports()
{
    const std::string last = Recalled_Port();
    int remembered = 0;
    FILE *in = std::fopen(Data_File("ALL_COM.txt").c_str(), "r");
    std::string numbers;   // "Com_Num.txt": the ports that opened
    ClearListCtrl(gv.scan, SCAN_COM_LIST);
    char line[kLineMax + 1];
    int listed = 0, opened = 0, converter = 0;
    std::string refused;
    while (in && read_line(in, line)) {
        int port = find_COMx(line);
        char name[16];
        std::snprintf(name, sizeof name, "COM%d", port);
        ++listed;
        int r = OpenCom(port, name);
        if (r >= 0) {
            InsertListItem(gv.scan, SCAN_COM_LIST, -1, line, port);
            numbers += std::string(name) + "\n";
            ++opened;
            if (!converter && find_COMx_ORN(line))
                converter = port;
            if (!remembered && !last.empty() && last == line)
                remembered = port;
        } else {
            refused += std::string("\n") + line + ": " + Open_Failure_Words(port, r, gv.lang);
        }
        CloseCom(port);
    }
    if (in)
        std::fclose(in);
    Text_File_Replace(Data_File("Com_Num.txt").c_str(), numbers);
    Network_Ports_List(last, &remembered);
    if (remembered || converter)
        SetCtrlVal(gv.scan, SCAN_COM_LIST, remembered ? remembered : converter);
    char summary[128];
    if (listed == 0)
        std::snprintf(summary, sizeof summary, "%s", Lang_Text(TEXT_PORTS_NONE, gv.lang));
    else
        std::snprintf(summary, sizeof summary, Lang_Text(TEXT_PORTS_FOUND, gv.lang), listed, opened);
    SetCtrlVal(gv.scan, SCAN_PORTS, (summary + refused).c_str());
    Network_Ports_Refresh();
}

}  // namespace

int Get_Windows_Device_info(const char *file_name)
{
    std::vector<std::string> names;
    if (!Device_List_Friendly_Names(names))
        return 0;
    std::string text;
    for (const std::string &name : names)
        text += name + "\n";
    if (!Text_File_Replace(file_name, text))
        return 0;
    return 0;
}

void Scan_USB_Virtual_ComPort_to_list()
{
    // A folder that cannot be written ends the scan with an empty list.
    if (!filter_lines(Data_File("All_DEV.txt").c_str(), Data_File("ALL_COM.txt").c_str(), names_a_port) ||
        !filter_lines(Data_File("ALL_COM.txt").c_str(), Data_File("USB_COM.txt").c_str(), names_the_converter)) {
        ClearListCtrl(gv.scan, SCAN_COM_LIST);
        return;
    }
    probe_ports();
}

int Analysis_Com_F(int /*panel*/, int /*control*/, int event, void * /*callback_data*/, int /*data1*/, int /*data2*/)
{
    if (event == EVENT_COMMIT) {
        // A new scan: what the last pick said is over.
        Set_Status(gv.scan, SCAN_STATUS, VAL_BLACK, "...");
        SetCtrlVal(gv.scan, SCAN_DETAIL, "");
        SetCtrlAttribute(gv.scan, SCAN_PROGRESS, ATTR_VISIBLE, 0);
        Get_Windows_Device_info(Data_File("All_DEV.txt").c_str());
        Scan_USB_Virtual_ComPort_to_list();
    }
    return 0;
}

void Scan_Form_initial()
{
    int lang = Lang_Read_Setting();
    gv.lang = lang;   // the scan's own words are in it too
    Get_Windows_Device_info(Data_File("All_DEV.txt").c_str());
    Scan_USB_Virtual_ComPort_to_list();

    int item = lang == 1 ? MENUBAR_LANG_TCHINESE : MENUBAR_LANG_ENGLISH;
    int charset = lang == 1 ? VAL_BIG5_CHARSET : VAL_DEFAULT_CHARSET;
    SetPanelCharacterSet(gv.panel, charset);
    SetMenuBarAttribute(gv.menu, item, ATTR_CHECKED, 1);
    language_Trans(lang);
    // The keyboard starts in the port list, on its first port: Enter picks it.
    SetActiveCtrl(gv.scan, SCAN_COM_LIST);
}

namespace {

// Asks the device session to open the picked port and read the device and
// its data buffer; on success the main panel takes the scan panel's place.
void first_contact(int panel, int list)
{
    int items = 0;
    GetNumListItems(panel, list, &items);
    if (items == 0) {
        MessagePopup("", "no COM port available");
        return;
    }
    int port = 0;
    GetCtrlVal(panel, list, &port);
    SessionRequest r;
    r.op = OP_FIRST_CONTACT;
    r.port = port;
    if (!gv.session || !gv.session->request(r))
        return;   // a first contact under way already
    SetCtrlAttribute(panel, SCAN_PROGRESS, ATTR_VISIBLE, 1);
    SetCtrlAttribute(panel, SCAN_PROGRESS, ATTR_MAX_VALUE, 3);
    SetCtrlVal(panel, SCAN_PROGRESS, 0);
    Set_Status(panel, SCAN_STATUS, VAL_BLUE, "Reading");
    SetCtrlVal(panel, SCAN_DETAIL, "");
}

}  // namespace

int LISTBOX_F(int panel, int control, int event, void * /*callback_data*/, int data1, int /*data2*/)
{
    if (event == EVENT_COMMIT || event == EVENT_LEFT_CLICK_UP)
        first_contact(panel, control);
    else if (data1 == VAL_F1_VKEY)
        Show_Help_Topic(gv.lang == LANG_TCHINESE ? HELP_SCAN_TCHINESE : HELP_SCAN);
    return 0;
}
