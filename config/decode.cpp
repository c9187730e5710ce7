/*
 * Turns a recorded exchange's request and reply bytes into words, in English (lang 0) or
 * Traditional Chinese (lang 1). Request_Meaning reads the function byte and the big-endian words
 * at offsets 2 and 4 of the request, and names a setting, a command row or the data buffer from
 * them. Reply_Meaning first sorts by the recorded outcome. Only a good outcome with a positive
 * result goes on to read the reply's bytes from offset 3. Exchange_Meaning joins the two with " ->
 * ".
 */
#include "config/decode.h"

#include "config/configuration.h"
#include "config/register_map.h"
#include "config/words.h"
#include "modbus/modbus_api.h"
#include "platform/orn_status.h"
#include "platform/printf_format.h"

#include <cstdarg>
#include <cstdio>

namespace {

bool zh(int lang) { return lang == 1; }


// Big-endian word at `at`, or 0 when the vector ends before its second byte; e.g. bytes 00 05 at
// offsets 2 and 3 give 5.
int word(const std::vector<uint8_t> &b, size_t at) { return at + 1 < b.size() ? b[at] * 256 + b[at + 1] : 0; }

// The setting at a register address, by its words where it has them.
std::string setting_name(int address, int lang)
{
    // Only register settings match, and the first match wins; the name falls back to the file key,
    // then to the bare address.
    for (int i = 0; i < kSettingCount; ++i)
        if (kSettings[i].address == address && kSettings[i].kind == SETTING_REGISTER) {
            if (kSettings[i].words[lang ? 1 : 0])
                return kSettings[i].words[lang ? 1 : 0];
            return kSettings[i].name;
        }
    return zh(lang) ? Words_Format("暫存器 %d", address) : Words_Format("register %d", address);
}

// b points at six row bytes: slave, function, then address and count as big-endian words; e.g. 01
// 03 00 0A 00 02 reads as slave 1, address 10, count 2.
std::string row_text(const uint8_t *b, int lang)
{
    return zh(lang) ? Words_Format("從站 %d，%s，位址 %d，數量 %d", b[0], Function_Name(b[1], lang).c_str(), b[2] * 256 + b[3],
                             b[4] * 256 + b[5])
                    : Words_Format("slave %d, %s, address %d, count %d", b[0], Function_Name(b[1], lang).c_str(),
                             b[2] * 256 + b[3], b[4] * 256 + b[5]);
}

}  // namespace

std::string Hex_Bytes(const std::vector<uint8_t> &bytes)
{
    std::string out;
    char b[4];
    for (uint8_t v : bytes) {
        // The first pair has no leading space; b has room for " XX" and its terminator.
        std::snprintf(b, sizeof b, out.empty() ? "%02X" : " %02X", v);
        out += b;
    }
    return out;
}

std::string Function_Name(int code, int lang)
{
    if (const CommandFunction *f = Command_Function(code))
        return std::string(f->shown) + " " + f->words[zh(lang)];
    // A code no row may hold is shown as two hex digits, e.g. 0x2B as "2B".
    return Words_Format("%02X", code);
}

std::string Request_Meaning(const ExchangeRecord &r, int lang)
{
    const std::vector<uint8_t> &q = r.request;
    // Requests shorter than 8 bytes are called incomplete before any field is read.
    if (q.size() < 8)
        return zh(lang) ? "（不完整的請求）" : "(incomplete request)";
    int function = q[1], address = word(q, 2), field = word(q, 4);
    // A row read is known by the recorder's kind or by a function-3 request at a command block,
    // and field is then the row number. Any address other than Tx1's block is called Tx2.
    if (r.kind == EXCHANGE_ROW_READ || ((function == 3) && (address == BLOCK_TX1_COMMANDS || address == BLOCK_TX2_COMMANDS))) {
        const char *port = address == BLOCK_TX1_COMMANDS ? "Tx1" : "Tx2";
        return zh(lang) ? Words_Format("讀取 %s 指令列 %d", port, field) : Words_Format("read %s command row %d", port, field);
    }
    // The row index is q[4] and the six row bytes follow from q[5], so at least 13 bytes are
    // needed.
    if (r.kind == EXCHANGE_ROW_WRITE && q.size() >= 13) {
        const char *port = address == BLOCK_TX1_COMMANDS ? "Tx1" : "Tx2";
        return zh(lang) ? Words_Format("寫入 %s 列索引 %d：%s", port, q[4], row_text(&q[5], lang).c_str())
                        : Words_Format("write %s row index %d: %s", port, q[4], row_text(&q[5], lang).c_str());
    }
    if (function == 3 || function == 4) {
        if (address == REG_IDENT)
            return zh(lang) ? "讀取識別字" : "read identity";
        // For a buffer read, field is the word count asked for.
        if (address == BLOCK_DATA_BUFFER)
            return zh(lang) ? Words_Format("讀取內存資料（%d 字）", field) : Words_Format("read data buffer (%d words)", field);
        return zh(lang) ? Words_Format("讀取 %s", setting_name(address, lang).c_str())
                        : Words_Format("read %s", setting_name(address, lang).c_str());
    }
    // For functions 5 and 6, field is the value written.
    if (function == 5 || function == 6)
        return zh(lang) ? Words_Format("寫入 %s = %d", setting_name(address, lang).c_str(), field)
                        : Words_Format("write %s = %d", setting_name(address, lang).c_str(), field);
    return zh(lang) ? Words_Format("功能碼 %d", function) : Words_Format("function %d", function);
}

std::string Reply_Meaning(const ExchangeRecord &r, int lang)
{
    const std::vector<uint8_t> &a = r.reply;
    const ExchangeOutcome &o = r.outcome;
    // The outcome decides first; only OUTCOME_OK falls through to the reply bytes.
    switch (o.kind) {
    case OUTCOME_OK:
        break;
    case OUTCOME_NO_REPLY:
        return zh(lang) ? Words_Format("%.2f 秒內沒有回應", r.duration_s) : Words_Format("no reply in %.2f s", r.duration_s);
    case OUTCOME_EXCEPTION:
        return zh(lang) ? Words_Format("例外碼 %d %s", o.detail, Exception_Name(o.detail, lang).c_str())
                        : Words_Format("exception %d %s", o.detail, Exception_Name(o.detail, lang).c_str());
    case OUTCOME_CHECKSUM:
        if (a.size() >= 4) {
            // The CRC is recomputed over all but the last two bytes and compared with the received
            // pair, taken low byte first; with fewer than 4 bytes only the outcome's words are
            // given.
            int crc = Cal_CRC_16(a.data(), (int)a.size() - 2);
            int got = a[a.size() - 2] | a[a.size() - 1] << 8;
            return zh(lang) ? Words_Format("檢查碼錯誤（收到 %04X，應為 %04X）", got, crc)
                            : Words_Format("checksum wrong (got %04X, expected %04X)", got, crc);
        }
        return Outcome_Words(o, lang);
    default:
        return Outcome_Words(o, lang);
    }
    // A good outcome whose result is 0 or below is still shown as a failure, with its status text.
    if (r.result <= 0)
        return zh(lang) ? Words_Format("失敗（%s）", Orn_Status_Text(r.result)) : Words_Format("failed (%s)", Orn_Status_Text(r.result));
    const std::vector<uint8_t> &q = r.request;
    int address = word(q, 2);
    // The row is in reply bytes 3 to 8, so at least 9 bytes are needed.
    if (r.kind == EXCHANGE_ROW_READ && a.size() >= 9)
        return row_text(&a[3], lang);
    if (r.kind == EXCHANGE_ROW_WRITE)
        return zh(lang) ? "已回應（相同內容）" : "echoed";
    if (q.size() >= 8 && (q[1] == 3 || q[1] == 4)) {
        if (address == REG_IDENT) {
            int ident = word(a, 3);
            // The high byte marks a converter; the low byte is shown as its id.
            bool converter = (ident >> 8) == IDENT_MARKER_BYTE;
            return zh(lang) ? Words_Format("0x%04X（%s，識別 0x%02X）", ident, converter ? "轉換器" : "不是轉換器", ident & 0xFF)
                            : Words_Format("0x%04X (%s, id 0x%02X)", ident, converter ? "converter" : "not a converter",
                                     ident & 0xFF);
        }
        if (address == BLOCK_DATA_BUFFER)
            return zh(lang) ? Words_Format("%d 字", (int)(a.size() - 5) / 2) : Words_Format("%d words", (int)(a.size() - 5) / 2);
        return Words_Format("%d", word(a, 3));
    }
    // Writes and anything else undecoded are reported as echoed.
    return zh(lang) ? "已回應（相同內容）" : "echoed";
}

std::string Exchange_Meaning(const ExchangeRecord &r, int lang)
{
    return Request_Meaning(r, lang) + " -> " + Reply_Meaning(r, lang);
}
