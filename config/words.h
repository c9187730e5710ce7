// What went wrong, in plain words that say what to do, in English (0) or
// Traditional Chinese (1): one source for the window's detail lines and the
// command line's messages.
#pragma once

#include "modbus/recorder.h"

#include <string>

// "COM97 (/dev/ttyACM0)": a port as a user finds it.
std::string Port_Words(int port);

// Why port n does not open (an OpenCom result), and what to do.
std::string Open_Failure_Words(int port, int result, int lang);

// The standard name of a Modbus exception code ("illegal data address").
std::string Exception_Name(int code, int lang);

// Why an exchange with the converter on port n failed, and what to try: from
// the operation's result and the exchange as the recorder kept it (null
// when there was none).
std::string Failure_Words(int result, const ExchangeRecord *last, int port, int lang);

// A device whose identification word is not a converter's.
std::string Not_A_Converter_Words(int ident_word, int port, int lang);

// A one-line account of an exchange for people: what was asked, what came,
// how long it took, what it means.  Multi-line, ends with a line end.
std::string Exchange_Account(const ExchangeRecord &r, int lang);
