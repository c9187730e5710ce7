#include "panel/orn_rw_api.h"

#include "config/configuration.h"
#include "panel/config_view.h"
#include "panel/edits.h"
#include "panel/failures.h"
#include "panel/views.h"
#include "platform/ui_toolkit.h"
#include "ui/gui_state.h"
#include "ui/services.h"
#include "ui/status_text.h"
#include "ui/ui_ids.h"

#include <array>
#include <cstdint>

namespace {

// Shows the configuration on the panel as Read all and Write all go along:
// values as they arrive (and, for Read all, notes them as what the device
// holds), and the progress indicator (shown from 0 of 15, one step per
// stage, set to 15 and hidden at the end).
class PanelObserver : public ConfigObserver {
public:
    explicit PanelObserver(Configuration *device) : device_(device) {}
    void started(int steps) override
    {
        SetCtrlAttribute(gv.panel, MAIN_PROGRESS, ATTR_VISIBLE, 1);
        SetCtrlAttribute(gv.panel, MAIN_PROGRESS, ATTR_MAX_VALUE, steps);
        SetCtrlVal(gv.panel, MAIN_PROGRESS, 0);
        steps_ = steps;
    }
    void step() override { Advance_Progress(gv.panel, MAIN_PROGRESS); }
    void ident(int low_byte) override
    {
        Panel_Show_Ident(low_byte);
        if (device_)
            device_->ident = low_byte;
    }
    void value(const Setting &s, int v) override
    {
        Panel_Show_Setting(s, v);
        if (device_)
            Setting_Value(*device_, s) = v;
    }
    void mode(int m) override
    {
        Panel_Show_Mode(m);
        if (device_)
            device_->mode = m;
    }
    void row(int port, int r, const CommandRow &bytes) override
    {
        Panel_Show_Row(port, r, bytes);
        if (device_)
            Port_Of(*device_, port).commands[(size_t)r - 1] = bytes;
    }
    void finished() override
    {
        int at = 0;
        GetCtrlVal(gv.panel, MAIN_PROGRESS, &at);
        if (at < steps_)
            SetCtrlVal(gv.panel, MAIN_PROGRESS, steps_);
        SetCtrlAttribute(gv.panel, MAIN_PROGRESS, ATTR_VISIBLE, 0);
    }

private:
    Configuration *device_;   // where what the device said is noted, or null
    int steps_ = CONFIG_PROGRESS_STEPS;
};

}  // namespace

int Read_all_Paras()
{
    // What is not read (the tables of slave ports) stays as the panel shows
    // it, and counts as the device's: it is no edit of the user's.
    Configuration c = Panel_Take_Configuration();
    PanelObserver observer(&gv.device);
    int r = Config_Read(gv.link, c, &observer, &gv.ident_word);
    if (r > 0) {
        gv.device = c;
        gv.device_known = true;
    }
    return r;
}

int Write_all_Paras()
{
    Configuration c = Panel_Take_Configuration();
    PanelObserver observer(nullptr);
    int r = Config_Write(gv.link, c, &observer);
    if (r > 0)
        gv.device = c;   // what the converter holds now
    return r;
}

int Read_data_buffer()
{
    std::array<uint16_t, CONFIG_BUFFER_WORDS> words{};
    int r = Config_Read_Buffer(gv.link, words);
    if (r <= 0)
        return r;
    for (int i = 0; i < CONFIG_BUFFER_WORDS; ++i)
        SetTableCellVal(gv.panel, MAIN_DATA_BUFFER, MakePoint(1, i + 1), (int16_t)words[(size_t)i]);
    Views_Buffer_Read(words);
    return 1;
}

int Read_data_buf_F(int panel, int control, int event, void * /*callback_data*/, int /*data1*/, int /*data2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    int on = 0;
    GetCtrlVal(panel, control, &on);
    if (!on)
        return 0;   // polling ends at the next tick
    if (int r = Link_Open(gv.link); r < 0) {
        SetCtrlVal(panel, control, 0);
        Converter_Lost(r);   // the panel stays, with its values
        return 0;
    }
    SetCtrlAttribute(gv.panel, MAIN_BUFFER_TIMER, ATTR_ENABLED, 1);
    return 0;
}

int Rd_buf_T_F(int /*panel*/, int /*control*/, int event, void * /*callback_data*/, int /*data1*/, int /*data2*/)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    Set_Status(gv.panel, MAIN_STATUS, VAL_BLUE, "Reading buffer");
    if (int r = Read_data_buffer(); r <= 0) {
        Set_Status(gv.panel, MAIN_STATUS, VAL_RED, "Read buffer Error");
        Show_Failure(r);
        SetCtrlAttribute(gv.panel, MAIN_BUFFER_TIMER, ATTR_ENABLED, 0);
        Link_Close(gv.link);
        return 0;
    }
    Set_Status(gv.panel, MAIN_STATUS, VAL_DK_GREEN, "Read buffer OK");
    Clear_Failure();
    int on = 0;
    GetCtrlVal(gv.panel, MAIN_READ_BUFFER, &on);
    if (!on) {
        SetCtrlAttribute(gv.panel, MAIN_BUFFER_TIMER, ATTR_ENABLED, 0);
        Set_Status(gv.panel, MAIN_STATUS, VAL_BLACK, "---");
    }
    return 0;
}
