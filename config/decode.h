// What an exchange with the converter meant, in words, for people watching
// the traffic: what was asked ("read Tx1 command row 5"), and what came of
// it ("slave 1, 03 read holding registers, address 0, count 10",
// "exception 2 illegal data address", "no reply in 1.10 s").  In English (0)
// or Traditional Chinese (1).
#pragma once

#include "modbus/recorder.h"

#include <cstdint>
#include <string>
#include <vector>

// What the request asks, from its bytes.
std::string Request_Meaning(const ExchangeRecord &r, int lang);
// What the reply says, or why there is none.
std::string Reply_Meaning(const ExchangeRecord &r, int lang);
// Both, "asked -> answered" (or "asked: failure").
std::string Exchange_Meaning(const ExchangeRecord &r, int lang);
// Bytes as hex pairs, "01 03 00 00".
std::string Hex_Bytes(const std::vector<uint8_t> &bytes);
// The name of a Modbus function code ("03 read holding registers").
std::string Function_Name(int code, int lang);
