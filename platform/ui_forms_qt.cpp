// The panels' Designer forms of ui/, turned into code by uic when the
// program is built: the window needs no panel files at run time, and Linux
// and Windows build it from the same forms.
#include "platform/ui_toolkit_qt.h"

#include "ui_Buffer.h"
#include "ui_Scan.h"
#include "ui_Tarvox.h"
#include "ui_Traffic.h"

namespace {

// A form's top widget of the class its setupUi takes (QWidget or
// QMainWindow), with the form's widgets in it.
template <class Form, class Top>
QWidget *build(void (Form::*)(Top *))
{
    auto *top = new Top;
    Form form;
    form.setupUi(top);
    return top;
}

const UiForm kForms[] = {
    {"Scan.uir", [] { return build(&Ui::SCAN::setupUi); }},
    {"Tarvox.uir", [] { return build(&Ui::MAIN::setupUi); }},
    {"Traffic.uir", [] { return build(&Ui::TRAFFIC::setupUi); }},
    {"Buffer.uir", [] { return build(&Ui::BUFWIN::setupUi); }},
};

}  // namespace

const UiForm *Ui_Forms(int &count)
{
    count = (int)(sizeof kForms / sizeof kForms[0]);
    return kForms;
}
