#include "panel/orn_rw_api.h"

#include "panel/session_view.h"
#include "platform/ui_toolkit.h"
#include "ui/gui_state.h"
#include "ui/ui_ids.h"

int Read_all_Paras()
{
    return Ask_Read_All() ? 1 : 0;
}

int Write_all_Paras()
{
    return Ask_Write_All();
}

int Read_data_buffer()
{
    return Ask_Read_Buffer() ? 1 : 0;
}

int Read_data_buf_F(int panel, int control, int event, void * /*callback_data*/, int /*data1*/, int /*data2*/)
{
    if (event != EVENT_COMMIT)
        return 0;
    int on = 0;
    GetCtrlVal(panel, control, &on);
    if (gv.offline) {
        SetCtrlVal(panel, control, 0);   // no converter to poll
        return 0;
    }
    // The session polls at the buffer timer's interval, pausing for every
    // operation; a tick that fails switches the toggle off and says why.
    Ask_Polling(on != 0);
    return 0;
}

int Rd_buf_T_F(int panel, int control, int event, void * /*callback_data*/, int /*data1*/, int /*data2*/)
{
    // The session keeps polling's time; a tick of this timer asks for one read.
    if (event == EVENT_TIMER_TICK) {
        SetCtrlAttribute(panel, control, ATTR_ENABLED, 0);
        Read_data_buffer();
    }
    return 0;
}
