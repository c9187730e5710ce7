// Texts on the panels that follow the language: a status, the line beneath
// it, the polling line.  Each is kept as how to say it, and a language
// switch says it again in the new language while the control still shows
// what it was given (a text set since by other means is left alone).
#pragma once

#include "lang/lang_api.h"

// Sets the control's colour and text in the panel's language (and its
// tooltip, when tip is given), and keeps how to say them.
void Show_Words(int panel, int control, int color, const Words &words, const Words &tip = {});
// The words a control shows: those given to Show_Words while it still
// shows them, else its text as it is.
Words Shown_Words(int panel, int control);
// Every control shown with Show_Words that still shows those words, said
// again in gv.lang.
void Words_Language();
