/*
 * Turns failure codes, exchange records and the progress of stopped operations into sentences for
 * the user, in English or, when lang is 1, Traditional Chinese. Failure_Words and
 * Failure_Short_Words first check whether the last recorded exchange is the one that failed. If it
 * is, its outcome drives the wording; otherwise an outcome is rebuilt from the result number
 * alone. Open_Failure_Words covers failures to open a port, and Failure_Words also reaches it for
 * line failures. Outcome_Words and Exchange_Account describe one record, the Stopped_* and
 * Not_Kept_Words functions summarise progress lists, and every formatted string goes through
 * Words_Format.
 */
#include "config/words.h"

#include "config/configuration.h"
#include "config/decode.h"
#include "modbus/modbus_api.h"
#include "platform/net_port.h"
#include "platform/orn_status.h"
#include "platform/port_map.h"
#include "platform/printf_format.h"
#include "platform/serial.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Only 1 selects Traditional Chinese; every other value, including out-of-range ones, gives
// English.
bool zh(int lang) { return lang == 1; }


// The device node of a port, or its name where the system has no other.
std::string node_of(int port)
{
    std::string node = Port_Node_Of(port);
    // E.g. port 3 with no device node known gives "COM3".
    return node.empty() ? "COM" + std::to_string(port) : node;
}

// Any kind other than the three named, including unknown values, is described as a word read.
const char *kind_words(ExchangeKind kind, int lang)
{
    switch (kind) {
    case EXCHANGE_REGISTERS: return zh(lang) ? "暫存器" : "registers";
    case EXCHANGE_ROW_READ: return zh(lang) ? "讀取指令列" : "command row read";
    case EXCHANGE_ROW_WRITE: return zh(lang) ? "寫入指令列" : "command row write";
    default: return zh(lang) ? "單字讀取" : "word read";
    }
}

}  // namespace

std::string Words_Format(const char *f, ...)
{
    // vsnprintf cuts results longer than 1023 characters and still ends the buffer with a
    // terminator.
    char out[1024];
    va_list args;
    va_start(args, f);
    std::vsnprintf(out, sizeof out, f, args);
    va_end(args);
    return out;
}

std::string Port_Words(int port)
{
    // A network port is shown by its address text alone. Only a serial port gets the COM number,
    // with its device node in parentheses when one is known.
    if (std::string address = Net_Port_Text(port); !address.empty())
        return address;
    std::string node = Port_Node_Of(port);
    return "COM" + std::to_string(port) + (node.empty() ? "" : " (" + node + ")");
}

std::string Exception_Name(int code, int lang)
{
    // Both tables are indexed directly by the code, so slot 0 is filler. The range check below
    // keeps 0, negative codes and codes above 6 out of them.
    static const char *const en[] = {"", "illegal function", "illegal data address", "illegal data value",
                                     "slave device failure", "acknowledge", "slave device busy"};
    static const char *const tc[] = {"", "不合法的功能碼", "不合法的資料位址", "不合法的資料值", "從站裝置故障",
                                     "已接受，處理中", "從站裝置忙碌"};
    if (code >= 1 && code <= 6)
        return zh(lang) ? tc[code] : en[code];
    return zh(lang) ? "未知的例外碼" : "an exception code without a standard name";
}

std::string Open_Failure_Words(int port, int result, int lang)
{
    // where already covers network addresses. The permission case names the device node instead,
    // and the bad-port case prints the raw number.
    std::string where = Port_Words(port);
    switch (result) {
    case COM_ERR_DENIED:
        return zh(lang) ? Words_Format("無權開啟 %s。請把自己加入 dialout 群組（sudo usermod -aG dialout $USER），再重新登入。",
                                 node_of(port).c_str())
                        : Words_Format("permission denied to open %s. Add yourself to the group dialout "
                                 "(sudo usermod -aG dialout $USER) and log in again.",
                                 node_of(port).c_str());
    case COM_ERR_BUSY: {
        std::string program;
        // Com_Holder reports the process holding the port and fills program. A pid of 0 means none
        // was found, so the sentence leaves out the holder.
        int pid = Com_Holder(port, program);
        std::string who = pid ? (zh(lang) ? Words_Format("（PID %d，%s）", pid, program.c_str())
                                          : Words_Format(" (PID %d, %s)", pid, program.c_str()))
                              : "";
        return zh(lang) ? Words_Format("%s 正被另一個程式使用%s。請關閉該程式後再試。", where.c_str(), who.c_str())
                        : Words_Format("%s is in use by another program%s. Close that program and try again.",
                                 where.c_str(), who.c_str());
    }
    case COM_ERR_NO_DEVICE:
        return zh(lang) ? Words_Format("%s 不在了。請再插上轉換器。", where.c_str())
                        : Words_Format("%s is not there. Plug the converter in.", where.c_str());
    case COM_ERR_NOT_SERIAL:
        return zh(lang) ? Words_Format("%s 不是本程式能使用的序列埠。", where.c_str())
                        : Words_Format("%s is not a serial line this program can use.", where.c_str());
    case COM_ERR_NET_HOST:
        return zh(lang) ? Words_Format("%s：找不到這個主機名稱。請檢查名稱，或改用它的 IP 位址。", where.c_str())
                        : Words_Format("%s: no host of that name is known. Check the name, or use its IP address.",
                                 where.c_str());
    case COM_ERR_NET_REFUSED:
        return zh(lang) ? Words_Format("%s 沒有回應：那台機器的這個埠上沒有序列伺服器。請在那裡啟動序列伺服器（ser2net），或檢查埠號。",
                                 where.c_str())
                        : Words_Format("%s does not answer: no serial server listens on that port. Start the serial "
                                 "server (ser2net) there, or check the port number.",
                                 where.c_str());
    case COM_ERR_NET_TIMEOUT:
        // NET_PORT_CONNECT_S is printed with no decimals, so the text follows that constant.
        return zh(lang) ? Words_Format("%s 在 %.0f 秒內沒有接受連線。請檢查位址、網路，以及遠端機器的防火牆。",
                                 where.c_str(), NET_PORT_CONNECT_S)
                        : Words_Format("%s did not take the connection within %.0f s. Check the address, the network "
                                 "and the remote machine's firewall.",
                                 where.c_str(), NET_PORT_CONNECT_S);
    case COM_ERR_NET_UNREACHABLE:
        return zh(lang) ? Words_Format("無法連到 %s。請檢查網路連線。", where.c_str())
                        : Words_Format("%s cannot be reached. Check the network connection.", where.c_str());
    case COM_ERR_BAD_PORT:
        return zh(lang) ? Words_Format("COM%d 不是有效的埠號（1 至 256）。", port)
                        : Words_Format("COM%d is no port number (1 to 256).", port);
    default:
        // Any other code is shown through Orn_Status_Text, so results not listed here still reach
        // the user.
        return zh(lang) ? Words_Format("%s 無法開啟（%s）。", where.c_str(), Orn_Status_Text(result))
                        : Words_Format("%s cannot be opened (%s).", where.c_str(), Orn_Status_Text(result));
    }
}

std::string Not_A_Converter_Words(int ident_word, int port, int lang)
{
    // Masking to 16 bits keeps %04X at four digits even when the int carries higher bits; e.g. -1
    // shows as FFFF.
    return zh(lang) ? Words_Format("%s 上的裝置回報識別字 0x%04X，不是轉換器（轉換器的識別字以 E8 開頭）。請選擇轉換器的埠。",
                             Port_Words(port).c_str(), ident_word & 0xFFFF)
                    : Words_Format("the device on %s answered with the identification word 0x%04X, which is not a "
                             "converter's (a converter's begins with E8). Pick the converter's port.",
                             Port_Words(port).c_str(), ident_word & 0xFFFF);
}

namespace {

// An outcome for a failure known only by its number (no exchange of it was
// recorded): what the number can tell.
ExchangeOutcome outcome_of_result(int result)
{
    // Only kind and, for line failures, detail are set here; every other field keeps the
    // ExchangeOutcome default.
    ExchangeOutcome o;
    switch (result) {
    case COM_ERR_GONE: case COM_ERR_NO_DEVICE: o.kind = OUTCOME_PORT_GONE; break;
    case ORN_TIMEOUT: case ORN_NO_REPLY_BLOCK: o.kind = OUTCOME_NO_REPLY; break;
    case ORN_BAD_ECHO: o.kind = OUTCOME_ECHO_DIFFERS; break;
    case ORN_BAD_CRC: o.kind = OUTCOME_CHECKSUM; break;
    case ORN_SHORT_WRITE: o.kind = OUTCOME_NOT_SENT; break;
    case ORN_BYTE_COUNT_LOW: case ORN_BYTE_COUNT_HIGH: case ORN_BYTE_COUNT_SHORT:
        o.kind = OUTCOME_BYTE_COUNT;
        break;
    default:
        // Results at or below COM_ERR_BAD_PORT count as line failures and keep their code in
        // detail, so Failure_Words can pass open-type codes to Open_Failure_Words. Any other
        // unlisted result gets OUTCOME_OK, which Failure_Words turns into its generic message.
        if (result <= COM_ERR_BAD_PORT) {
            o.kind = OUTCOME_LINE_FAILED;
            o.detail = result;
        } else {
            o.kind = OUTCOME_OK;   // nothing known of how it failed
        }
        break;
    }
    return o;
}

// Whether the last exchange is the one whose failure the result passes on
// (a row write's missing reply goes on as a time-out); a failure of no
// exchange (a port that does not open) leaves an older record aside.
bool failed_exchange(int result, const ExchangeRecord *last)
{
    // A record is used only if it is present, valid, itself failed (result at most 0) and carries
    // the same code. A block-read no-reply is also accepted when the caller reports a plain
    // time-out.
    return last && last->valid && last->result <= 0 &&
           (last->result == result || (last->result == ORN_NO_REPLY_BLOCK && result == ORN_TIMEOUT));
}

// The outcome of the failed exchange, or what the number tells.
ExchangeOutcome failure_outcome(int result, const ExchangeRecord *last)
{
    // Example: ORN_BAD_CRC with no matching record gives OUTCOME_CHECKSUM from the number alone.
    return failed_exchange(result, last) ? last->outcome : outcome_of_result(result);
}

}  // namespace

std::string Failure_Words(int result, const ExchangeRecord *last, int port, int lang)
{
    std::string where = Port_Words(port);
    // Clearing last matters beyond failure_outcome. The no-reply wait and the byte count below
    // read last directly, and they must not take figures from an unrelated older exchange.
    if (!failed_exchange(result, last))
        last = nullptr;   // not the exchange that failed
    const ExchangeOutcome o = failure_outcome(result, last);
    switch (o.kind) {
    case OUTCOME_PORT_GONE:
        // A network port drops when its server stops or the network fails, so its wording differs
        // from that for an unplugged USB converter.
        if (Net_Port_Is(port))
            return zh(lang) ? Words_Format("到 %s 上轉換器的連線中斷了：序列伺服器停止，或網路斷線。程式會自行再連線；面板上的數值都保留著。",
                                     where.c_str())
                            : Words_Format("The converter on %s was unplugged: the connection to its serial server "
                                     "dropped. It is connected again by itself once the server answers; your values "
                                     "are kept.",
                                     where.c_str());
        return zh(lang) ? Words_Format("%s 上的轉換器已被拔除。請再插上；面板上的數值都保留著。", where.c_str())
                        : Words_Format("The converter on %s was unplugged. Plug it in again; your values are kept.",
                                 where.c_str());
    case OUTCOME_LINE_FAILED:
        switch (o.detail) {
        // Open-type codes reuse the open-failure wording, so the advice is the same whether the
        // port failed to open or failed later.
        case COM_ERR_BUSY: case COM_ERR_DENIED: case COM_ERR_NOT_SERIAL: case COM_ERR_BAD_PORT:
        case COM_ERR_NET_HOST: case COM_ERR_NET_REFUSED: case COM_ERR_NET_TIMEOUT: case COM_ERR_NET_UNREACHABLE:
            return Open_Failure_Words(port, o.detail, lang);
        case COM_ERR_WRITE_TIMEOUT:
            break;   // not sent whole, below
        default:
            return zh(lang) ? Words_Format("%s 的讀寫失敗（%s）。請檢查連線後再試。", where.c_str(), Orn_Status_Text(o.detail))
                            : Words_Format("Reading or writing %s failed (%s). Check the connection and try again.",
                                     where.c_str(), Orn_Status_Text(o.detail));
        }
        // A write time-out leaves the inner switch and falls into the not-sent message.
        [[fallthrough]];
    case OUTCOME_NOT_SENT:
        return zh(lang) ? Words_Format("請求無法完整送出到 %s。請檢查連線後再試。", where.c_str())
                        : Words_Format("The request could not be sent whole to %s. Check the connection and try again.",
                                 where.c_str());
    case OUTCOME_EXCEPTION:
        return zh(lang) ? Words_Format("轉換器拒絕了請求：例外碼 %d，%s。", o.detail, Exception_Name(o.detail, lang).c_str())
                        : Words_Format("The converter refused the request: exception %d, %s.", o.detail,
                                 Exception_Name(o.detail, lang).c_str());
    case OUTCOME_NO_REPLY: {
        // The wait shown is the matching record's duration; without such a record, 1.1 s is shown.
        double waited = last ? last->duration_s : 1.1;
        if (Net_Port_Is(port))
            return zh(lang) ? Words_Format("%.1f 秒內沒有回應。請確認轉換器已通電、已插在序列伺服器的機器上，且 %s 服務的是它的埠（9600 8N1）。",
                                     waited, where.c_str())
                            : Words_Format("No reply within %.1f s. Check that the converter is powered and plugged "
                                     "into the serial server's machine, and that %s serves its port (9600 8N1).",
                                     waited, where.c_str());
        return zh(lang) ? Words_Format("%.1f 秒內沒有回應。請確認轉換器已通電、USB 線已插好，且 %s 是它的埠。", waited,
                                 where.c_str())
                        : Words_Format("No reply within %.1f s. Check that the converter is powered, its USB cable is "
                                 "plugged in, and %s is its port.",
                                 waited, where.c_str());
    }
    case OUTCOME_ECHO_DIFFERS:
        return zh(lang) ? "轉換器以不同的內容回應寫入：它沒有接受這個值。"
                        : "The converter answered the write with other content: it did not take the value.";
    case OUTCOME_BYTE_COUNT: {
        // The count asked for is the expected length minus 5, never below 0; e.g. expected 45
        // gives 40. The announced count comes from detail only when a matching record exists, and
        // is 0 otherwise.
        int asked = o.expected > 5 ? o.expected - 5 : 0;
        int count = last ? o.detail : 0;
        return zh(lang) ? Words_Format("回應的位元組數（%d）與要求的（%d）不符。請再試一次；若一再發生，轉換器可能故障。", count, asked)
                        : Words_Format("The reply announced %d data bytes where %d were asked for. Try again; if it "
                                 "keeps happening, the converter may be faulty.",
                                 count, asked);
    }
    case OUTCOME_CHECKSUM:
        return zh(lang) ? "回應的檢查碼錯誤：線路受到干擾。請檢查纜線，遠離馬達與電源線，再試一次。"
                        : "The reply's checksum was wrong: the line is disturbed. Check the cable, keep it away "
                          "from motors and power lines, and try again.";
    case OUTCOME_SHORT_REPLY:
        return zh(lang) ? Words_Format("回應被截斷：只收到 %d 個位元組（應有 %d 個）。請檢查纜線後再試。", o.detail, o.expected)
                        : Words_Format("The reply was cut short: %d of %d bytes came. Check the cable and try again.",
                                 o.detail, o.expected);
    // An unknown outcome, like any kind not handled above, ends in the generic sentence with the
    // result's status text.
    case OUTCOME_OK:
        break;
    }
    return zh(lang) ? Words_Format("與轉換器的交換失敗（%s）。", Orn_Status_Text(result))
                    : Words_Format("The exchange with the converter failed (%s).", Orn_Status_Text(result));
}

std::string Failure_Short_Words(int result, const ExchangeRecord *last, int lang)
{
    // Uses the same record check as Failure_Words, so the short and long texts agree for one
    // failure.
    if (!failed_exchange(result, last))
        last = nullptr;
    const ExchangeOutcome o = failure_outcome(result, last);
    switch (o.kind) {
    case OUTCOME_PORT_GONE: return zh(lang) ? "已拔除" : "unplugged";
    case OUTCOME_LINE_FAILED: case OUTCOME_NOT_SENT: return zh(lang) ? "序列埠無法使用" : "port not usable";
    case OUTCOME_EXCEPTION: return Words_Format(zh(lang) ? "例外碼 %d" : "exception %d", o.detail);
    case OUTCOME_NO_REPLY: return zh(lang) ? "沒有回應" : "no reply";
    case OUTCOME_CHECKSUM: return zh(lang) ? "檢查碼錯誤" : "checksum wrong";
    // Echo, byte-count, short-reply and unknown outcomes all collapse into this one phrase.
    default: return zh(lang) ? "回應有誤" : "reply wrong";
    }
}

std::string Outcome_Words(const ExchangeOutcome &o, int lang)
{
    std::string out;
    switch (o.kind) {
    case OUTCOME_OK: out = zh(lang) ? "成功" : "ok"; break;
    case OUTCOME_EXCEPTION:
        out = zh(lang) ? Words_Format("例外碼 %d，%s", o.detail, Exception_Name(o.detail, lang).c_str())
                       : Words_Format("exception %d, %s", o.detail, Exception_Name(o.detail, lang).c_str());
        break;
    case OUTCOME_NO_REPLY: out = zh(lang) ? "沒有回應" : "no reply"; break;
    case OUTCOME_SHORT_REPLY:
        out = zh(lang) ? Words_Format("回應被截斷（%d / %d 位元組）", o.detail, o.expected)
                       : Words_Format("cut short (%d of %d bytes)", o.detail, o.expected);
        break;
    case OUTCOME_CHECKSUM: {
        // detail holds CHECKSUM_LOW and/or CHECKSUM_HIGH flags. Exactly both gives "both bytes",
        // HIGH alone gives "high byte", and any other value is reported as the low byte.
        bool both = o.detail == (CHECKSUM_LOW | CHECKSUM_HIGH), high = o.detail == CHECKSUM_HIGH;
        out = zh(lang) ? Words_Format("檢查碼錯誤（%s）", both ? "兩個位元組" : high ? "高位元組" : "低位元組")
                       : Words_Format("checksum wrong (%s)", both ? "both bytes" : high ? "high byte" : "low byte");
        break;
    }
    case OUTCOME_BYTE_COUNT:
        // The count asked for is expected minus 5; e.g. expected 13 shows 8.
        out = zh(lang) ? Words_Format("位元組數錯誤（%d，要求的是 %d）", o.detail, o.expected - 5)
                       : Words_Format("byte count wrong (%d, %d asked for)", o.detail, o.expected - 5);
        break;
    case OUTCOME_ECHO_DIFFERS: out = zh(lang) ? "回應內容與請求不同" : "echo differs from the request"; break;
    case OUTCOME_PORT_GONE: out = zh(lang) ? "序列埠已消失（拔除）" : "port gone (unplugged)"; break;
    case OUTCOME_LINE_FAILED:
        out = zh(lang) ? Words_Format("線路失敗（%s）", Orn_Status_Text(o.detail))
                       : Words_Format("line failed (%s)", Orn_Status_Text(o.detail));
        break;
    case OUTCOME_NOT_SENT: out = zh(lang) ? "請求未能完整送出" : "request not sent whole"; break;
    }
    // Late bytes discarded before this exchange are added as a clause, plural for any count but 1.
    if (o.dropped > 0)
        out += zh(lang) ? Words_Format("；之前丟棄了 %d 個遲到的位元組", o.dropped)
                        : Words_Format("; %d late byte%s dropped before it", o.dropped, o.dropped == 1 ? "" : "s");
    return out;
}

std::string Exchange_Account(const ExchangeRecord &r, int lang)
{
    // An invalid record still yields one line, so callers can print the account without checking
    // first.
    if (!r.valid)
        return zh(lang) ? "（沒有交換紀錄）\n" : "(no exchange recorded)\n";
    std::string out;
    out += Words_Format(zh(lang) ? "種類：%s\n" : "kind: %s\n", kind_words(r.kind, lang));
    out += Words_Format(zh(lang) ? "送出：%s\n" : "sent: %s\n", Hex_Bytes(r.request).c_str());
    // The expected length is derived from the kind and the sent request, so it can be compared
    // with the received size; an empty reply shows "-".
    out += Words_Format(zh(lang) ? "收到（%zu 位元組，預期 %d）：%s\n" : "received (%zu bytes, %d expected): %s\n",
                  r.reply.size(), Expected_Reply_Length(r.kind, r.request), r.reply.empty() ? "-" : Hex_Bytes(r.reply).c_str());
    if (!r.dropped.empty())
        out += Words_Format(zh(lang) ? "之前丟棄：%s\n" : "dropped before it: %s\n", Hex_Bytes(r.dropped).c_str());
    out += Words_Format(zh(lang) ? "歷時：%.3f 秒（送出後 %.3f 秒讀取）\n" : "took: %.3f s (read %.3f s after sending)\n",
                  r.duration_s, r.received_s > r.sent_s && r.sent_s > 0 ? r.received_s - r.sent_s : 0.0);
    out += Words_Format(zh(lang) ? "結果：%s\n" : "outcome: %s\n", Outcome_Words(r.outcome, lang).c_str());
    return out;
}

namespace {

// What people call a setting in the words of a stopped Write all.
std::string step_name(int setting, int lang)
{
    // Out-of-range indices give "?" instead of indexing kSettings.
    if (setting < 0 || setting >= kSettingCount)
        return "?";
    const Setting &s = kSettings[setting];
    // words holds English at 0 and Chinese at 1, chosen by zh. A null slot falls back to fixed
    // names: "mode" by its key, and any other such setting as the device ID.
    if (s.words[zh(lang)])
        return s.words[zh(lang)];
    if (std::string(s.name) == "mode")
        return zh(lang) ? "主從模式" : "mode";
    return zh(lang) ? "裝置位址" : "device ID";
}

}  // namespace

std::string Written_Steps_List(const std::vector<WrittenStep> &steps, bool keys, int lang)
{
    // Registers by name; the rows of a table as one range each.
    std::vector<std::string> parts;
    // Row 0 marks a single register; nonzero rows belong to a command table and are merged into
    // runs.
    for (size_t i = 0; i < steps.size(); ++i) {
        const WrittenStep &w = steps[i];
        bool known = w.setting >= 0 && w.setting < kSettingCount;
        if (w.row == 0 || !known) {
            // With keys, known settings use their file key; unknown ones go through step_name and
            // show "?".
            parts.push_back(keys && known ? kSettings[w.setting].name : step_name(w.setting, lang));
            continue;
        }
        size_t j = i;
        // The run grows while the next step is the same setting on the very next row; e.g. rows 1,
        // 2, 3 and 5 give "Tx1 rows 1-3" and "Tx1 row 5".
        while (j + 1 < steps.size() && steps[j + 1].setting == w.setting && steps[j + 1].row == steps[j].row + 1)
            ++j;
        const Setting &s = kSettings[w.setting];
        // Any port value other than 2 is named Tx1.
        std::string port = s.port == 2 ? "Tx2" : "Tx1";
        int first = w.row, last = steps[j].row;
        if (keys)
            parts.push_back(first == last ? Words_Format("%s[%d]", s.name, first) : Words_Format("%s[%d-%d]", s.name, first, last));
        else if (zh(lang))
            parts.push_back(first == last ? Words_Format("%s 第 %d 列", port.c_str(), first)
                                          : Words_Format("%s 第 %d-%d 列", port.c_str(), first, last));
        else
            parts.push_back(first == last ? Words_Format("%s row %d", port.c_str(), first)
                                          : Words_Format("%s rows %d-%d", port.c_str(), first, last));
        // Jumps to the run's last step; the loop's ++i then moves past it.
        i = j;
    }
    std::string list;
    for (size_t i = 0; i < parts.size(); ++i)
        list += (i ? (zh(lang) ? "、" : ", ") : "") + parts[i];
    return list;
}

std::string Stopped_Write_Words(const std::vector<WrittenStep> &steps, int total, int lang)
{
    // An empty list means the stop came before any write succeeded.
    if (steps.empty())
        return zh(lang) ? "在第一筆寫入之前就停止了：沒有寫入任何內容。"
                        : "Stopped before the first write: nothing was written.";
    std::string list = Written_Steps_List(steps, false, lang);
    int n = (int)steps.size();
    // The languages take the counts in opposite order (total first in Chinese, done first in
    // English); e.g. English gives "after 23 of 89 writes".
    return zh(lang) ? Words_Format("在 %d 筆寫入中完成 %d 筆後停止：已寫入%s；其餘尚未寫入。請再按一次「寫入全部」完成。", total, n,
                             list.c_str())
                    : Words_Format("Stopped after %d of %d writes: %s %s written; the rest were not. Write all again to "
                             "finish.",
                             n, total, list.c_str(), n == 1 ? "was" : "were");
}

std::string Not_Kept_Words(const std::vector<Difference> &not_kept, int lang)
{
    // An empty result lets callers tell that nothing needs reporting.
    if (not_kept.empty())
        return "";
    const Difference &d = not_kept.front();
    // Only the first difference is spelled out; an unknown setting index is named as Tx1.
    const bool known = d.setting >= 0 && d.setting < kSettingCount;
    const char *port = known && kSettings[d.setting].port == 2 ? "Tx2" : "Tx1";
    std::string first;
    // A row below 0 means the table could not be read back, above 0 names a command-table row, and
    // 0 a single register named through step_name.
    if (d.row < 0)
        first = zh(lang) ? Words_Format("%s 的指令列無法讀回：轉換器上的 %s 不是主站", port, port)
                         : Words_Format("the %s rows cannot be read back: %s is not master on the converter", port, port);
    else if (d.row > 0)
        first = zh(lang) ? Words_Format("%s 第 %d 列為 %s，寫入的是 %s", port, d.row, d.from.c_str(), d.to.c_str())
                         : Words_Format("%s row %d is %s, written %s", port, d.row, d.from.c_str(), d.to.c_str());
    else
        first = zh(lang) ? Words_Format("%s 為 %s，寫入的是 %s", step_name(d.setting, lang).c_str(), d.from.c_str(), d.to.c_str())
                         : Words_Format("%s is %s, written %s", step_name(d.setting, lang).c_str(), d.from.c_str(),
                                        d.to.c_str());
    // The rest are only counted: three differences give "; 2 more", one adds no clause.
    int more = (int)not_kept.size() - 1;
    if (zh(lang))
        return Words_Format("轉換器回應了每一筆寫入，但保存的值不同：%s%s。請用「與裝置比較」查看全部差異。", first.c_str(),
                            more ? Words_Format("；另有 %d 項", more).c_str() : "");
    return Words_Format("The converter answered every write but keeps other values: %s%s. Compare with device lists "
                        "them all.",
                        first.c_str(), more ? Words_Format("; %d more", more).c_str() : "");
}

std::string Stopped_Read_Words(int done, int total, int lang)
{
    // A known total gives "done of total"; with total 0 or less, only the done count is shown.
    // Chinese takes total before done.
    if (total > 0)
        return zh(lang) ? Words_Format("在 %d 筆讀取中完成 %d 筆後停止；面板顯示已讀到的內容。請再按一次「讀取全部」讀取全部內容。",
                                 total, done)
                        : Words_Format("Stopped after %d of %d reads; the panel shows what was read. Read all again to "
                                 "read everything.",
                                 done, total);
    return zh(lang) ? Words_Format("完成 %d 筆讀取後停止；面板顯示已讀到的內容。請再按一次「讀取全部」讀取全部內容。", done)
                    : Words_Format("Stopped after %d reads; the panel shows what was read. Read all again to read "
                             "everything.",
                             done);
}

std::string Stopped_Contact_Words(int done, int lang)
{
    // Nothing is connected yet, so the advice is to pick the port again, not to repeat a read.
    return zh(lang) ? Words_Format("完成 %d 筆讀取後停止，尚未連線。要連線請再選一次序列埠。", done)
                    : Words_Format("Stopped after %d reads; nothing is connected. Pick the port again to connect.", done);
}

std::string Stopped_Table_Words(int port, int done, int lang)
{
    // The 40-row table size is fixed in the text; a port other than 2 is named Tx1.
    const char *name = port == 2 ? "Tx2" : "Tx1";
    return zh(lang) ? Words_Format("%s 指令表讀了 %d 列（共 40 列）後停止；此表標示為「未從此轉換器讀取」。", name, done)
                    : Words_Format("Stopped after %d of 40 rows of the %s command table; it is marked as not read from this "
                             "converter.",
                             done, name);
}
