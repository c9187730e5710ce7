// Status texts: the colour tells the outcome and is set before the text.
#pragma once

#include <functional>
#include <string>

// Words to be said in whichever language is chosen when they are shown
// (the window says them again when the language changes).
using Words = std::function<std::string(int lang)>;
// A text said once, in one language.
Words Words_Fixed(std::string text);

void Set_Status(int panel, int control, int color, const char *text);
// Reads a progress indicator's value and writes it back one higher.
void Advance_Progress(int panel, int control);
