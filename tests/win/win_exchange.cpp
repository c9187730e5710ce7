// One exchange with a converter through this build's serial backend, for
// tests that run the Windows build under Wine against the simulated
// converter:  win_exchange PORT KIND [ALLOWANCE_S]
// KIND: register (the identification word), buffer (the 500-word data
// buffer), row_read (Tx1 row 1), row_write (Tx2 row 40).  Prints
// "result=R took=S value=V": the exchange's result, its seconds, and the
// first value it read.
#include "modbus/modbus_api.h"
#include "platform/serial.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: win_exchange PORT register|buffer|row_read|row_write [ALLOWANCE_S]\n");
        return 2;
    }
    ModbusLink link;
    link.port = std::atoi(argv[1]);
    std::string kind = argv[2];
    double allowance = argc > 3 ? std::atof(argv[3]) : 0.3;
    int r = Link_Open(link);
    if (r < 0) {
        std::printf("result=%d took=0 value=0\n", r);
        return 0;
    }
    SetComTime(link.port, allowance);
    std::vector<int> values(500, -7);
    double t0 = Monotonic_S();
    if (kind == "register") {
        r = ORN_RW(link, 3, 0x1F00, 1, ORN_RW_DELAY_S, values.data());
    } else if (kind == "buffer") {
        r = ORN_RW(link, 3, 9, 500, ORN_RW_DELAY_S, values.data());
    } else if (kind == "row_read") {
        Set_Array(link.frame, link.slave, 3, 5, 1);
        r = ORN_Read_Array(link, 8, 11, 3, values.data());
    } else if (kind == "row_write") {
        const int row[6] = {0x11, 0x10, 0x12, 0x34, 0x00, 0x02};
        int length = Set_W_Array(link.frame, link.slave, 6, 8, 3, row, 39);
        r = ORN_Write_Para(link, length, length);
    } else {
        std::fprintf(stderr, "win_exchange: %s is no kind of exchange\n", kind.c_str());
        Link_Close(link);
        return 2;
    }
    double took = Monotonic_S() - t0;
    Link_Close(link);
    std::printf("result=%d took=%.4f value=%d\n", r, took, values[0]);
    return 0;
}
