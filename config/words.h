// What went wrong, in plain words that say what to do, in English (0) or
// Traditional Chinese (1): one source for the window's detail lines and the
// command line's messages.
#pragma once

#include "platform/printf_format.h"

#include "config/configuration.h"
#include "modbus/recorder.h"

#include <string>
#include <vector>

// "COM97 (/dev/ttyACM0)": a port as a user finds it.
std::string Port_Words(int port);

// printf into a string, for the words of this folder.
std::string Words_Format(const char *format, ...) ORN_PRINTF_FORMAT(1, 2);

// Why port n does not open (an OpenCom result), and what to do.
std::string Open_Failure_Words(int port, int result, int lang);

// The standard name of a Modbus exception code ("illegal data address").
std::string Exception_Name(int code, int lang);

// Why an exchange with the converter on port n failed, and what to try: from
// the operation's result and the exchange as the recorder kept it (null
// when there was none).
std::string Failure_Words(int result, const ExchangeRecord *last, int port, int lang);

// The same in two or three words, for a line with little room: "no reply",
// "exception 4", "checksum wrong", "unplugged".
std::string Failure_Short_Words(int result, const ExchangeRecord *last, int lang);

// A device whose identification word is not a converter's.
std::string Not_A_Converter_Words(int ident_word, int port, int lang);

// A one-line account of an exchange for people: what was asked, what came,
// how long it took, what it means.  Multi-line, ends with a line end.
std::string Exchange_Account(const ExchangeRecord &r, int lang);
// What came of an exchange, in words ("checksum wrong (high byte)",
// "exception 2, illegal data address").
std::string Outcome_Words(const ExchangeOutcome &o, int lang);

// ---- an operation the user stopped ----

// The writes done, in words: registers by name, the rows of a table as
// ranges ("mode, Tx1 Baud rate, Tx1 rows 1-20"); with keys, by their file
// keys ("mode, tx1.baud, tx1.commands[1-20]").
std::string Written_Steps_List(const std::vector<WrittenStep> &steps, bool keys, int lang);
// What a stopped Write all did: "Stopped after 23 of 89 writes: mode, Tx1
// Baud rate, Tx1 RTU, Tx1 rows 1-20 were written; the rest were not. Write
// all again to finish."
std::string Stopped_Write_Words(const std::vector<WrittenStep> &steps, int total, int lang);
// What a read back found kept otherwise than written (Config_Not_Kept):
// "The converter answered every write but keeps other values: Tx1 TimeOut
// is 300, written 4321; 2 more."  Empty when nothing differs.
std::string Not_Kept_Words(const std::vector<Difference> &not_kept, int lang);
// A stopped Read all (reads done of total; total 0 when not known yet).
std::string Stopped_Read_Words(int done, int total, int lang);
// A stopped first contact: nothing is connected.
std::string Stopped_Contact_Words(int done, int lang);
// A stopped read of one port's command table (rows done of 40).
std::string Stopped_Table_Words(int port, int done, int lang);
