/*
 * Runs the three block transfers of a request the caller has already built in link.frame. Each one
 * checks the lengths and builds a plan with the fixed block delay. It then hands the exchange to
 * Exchange_Run with a judge that fills the caller's output and collects diagnostics. Afterwards it
 * saves those diagnostics. A row read replaces R_ORN_Error.txt and Data_buf.txt, a word read
 * appends to R_ORN_Error.txt, and a row write appends to W_ORN_Error.txt, so a word read after a
 * row read adds to the row read's diagnostics.
 */
#include "modbus/exchange.h"
#include "modbus/modbus_api.h"
#include "modbus/reply_judge.h"
#include "platform/orn_status.h"

#include <string>

static constexpr char kReadDiagFile[] = "R_ORN_Error.txt";
static constexpr char kWriteDiagFile[] = "W_ORN_Error.txt";
static constexpr char kDataBufFile[] = "Data_buf.txt";

// The request needs at least 2 bytes (slave and function) and may be up to the frame buffer's
// size. The reply needs at least 5 bytes and at most ORN_BLOCK_REPLY_MAX. For example, 8 and 11
// pass, while 8 and 4 return ORN_BAD_ARGUMENT before any I/O.
static bool lengths_fit(int request_length, int reply_length)
{
    return request_length >= 2 && request_length <= ORN_FRAME_MAX && reply_length >= 5 &&
           reply_length <= ORN_BLOCK_REPLY_MAX;
}

static ExchangePlan block_plan(const ModbusLink &link, ExchangeKind kind, int request_length, int reply_length)
{
    // The plan points into link.frame rather than holding a copy, so the frame must stay unchanged
    // until Exchange_Run returns. Only a row write reports a short send as ORN_EXCEPTION.
    return ExchangePlan{kind, link.frame, request_length, reply_length, ORN_BLOCK_DELAY_S, kind == EXCHANGE_ROW_WRITE};
}

int ORN_Read_Array(ModbusLink &link, int request_length, int reply_length, signed char layout, int *values)
{
    // Layouts outside 1 to 3 are refused here, so the judge only ever sees the three known
    // layouts.
    if (!lengths_fit(request_length, reply_length) || layout < 1 || layout > 3)
        return ORN_BAD_ARGUMENT;
    std::string diag, data_buf;
    int result = Exchange_Run(link, block_plan(link, EXCHANGE_ROW_READ, request_length, reply_length), diag,
                              [&](const unsigned char *reply, int r) {
                                  return Judge_Read_Array_Reply(link.frame, reply_length, layout, reply, r, values,
                                                                diag, data_buf);
                              });
    // Both files are opened with "w", so each row read leaves only its own diagnostics and buffer
    // dump, even when they are empty.
    Diag_Save(kReadDiagFile, "w", diag);
    Diag_Save(kDataBufFile, "w", data_buf);
    return result;
}

int ORN_Write_Para(ModbusLink &link, int request_length, int reply_length)
{
    if (!lengths_fit(request_length, reply_length))
        return ORN_BAD_ARGUMENT;
    std::string diag;
    int result = Exchange_Run(link, block_plan(link, EXCHANGE_ROW_WRITE, request_length, reply_length), diag,
                              [&](const unsigned char *reply, int r) {
                                  return Judge_Write_Para_Reply(link.frame, request_length, reply_length, reply, r,
                                                                diag);
                              });
    Diag_Save(kWriteDiagFile, "a", diag);
    return result;
}

int ORN_Read_Para(ModbusLink &link, int request_length, int reply_length, int *value)
{
    if (!lengths_fit(request_length, reply_length))
        return ORN_BAD_ARGUMENT;
    std::string diag;
    int result = Exchange_Run(link, block_plan(link, EXCHANGE_WORD_READ, request_length, reply_length), diag,
                              [&](const unsigned char *reply, int r) {
                                  return Judge_Read_Para_Reply(link.frame, reply_length, reply, r, value, diag);
                              });
    Diag_Save(kReadDiagFile, "a", diag);
    return result;
}
