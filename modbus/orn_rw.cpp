/*
 * Runs one standard 8-byte request to the link's slave. It works out the full reply length from
 * the function code, runs the exchange with Judge_RW_Reply, and replaces R_OC_Error.txt with this
 * call's diagnostics.
 */
#include "modbus/exchange.h"
#include "modbus/modbus_api.h"
#include "modbus/reply_judge.h"
#include "platform/orn_status.h"

#include <string>

static constexpr char kRwDiagFile[] = "R_OC_Error.txt";

int ORN_RW(ModbusLink &link, unsigned char function, int address, int count_or_value, float delay, int *values)
{
    unsigned char request[8];
    Set_Array(request, link.slave, function, address, count_or_value);

    std::string diag;
    int expected;
    if (function == 3 || function == 4) {
        // A read reply is 2 bytes per register plus slave, function, byte count and 2 CRC bytes.
        // For example, 10 registers gives 25 bytes.
        expected = 2 * (count_or_value & 0xFFFF) + 5;
    } else if (function == 5 || function == 6) {
        // A write is answered with an 8-byte echo of its request.
        expected = 8;
    } else {
        // An unknown function is refused before any I/O, but its diagnostic still replaces the
        // file.
        Diag_Line(diag, "Function code error fc=%d\n", function);
        Diag_Save(kRwDiagFile, "w", diag);
        return ORN_BAD_ARGUMENT;
    }
    ExchangePlan plan{EXCHANGE_REGISTERS, request, 8, expected, delay, false};
    int result = Exchange_Run(link, plan, diag, [&](const unsigned char *reply, int r) {
        return Judge_RW_Reply(request, expected, reply, r, values, diag);
    });
    Diag_Save(kRwDiagFile, "w", diag);
    return result;
}
