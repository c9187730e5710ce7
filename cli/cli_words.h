// What the command line says besides the words of config/words.h (which the
// window uses too): its exit codes, and the printer of the traffic for
// --trace.
#pragma once

#include "modbus/link.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum CliExit {
    CLI_OK = 0,
    CLI_DEVICE = 1,   // the device refused or did not answer; diff: they differ; write: verify failed
    CLI_USAGE = 2,    // arguments, files, a refused confirmation
    CLI_PORT = 3,     // the port could not be found or opened
    CLI_STOPPED = 130,   // Ctrl+C or SIGTERM stopped a write between two exchanges
};

// Prints, when given a stream, every frame and every exchange's result of a
// link.
class CliTrace : public TraceSink {
public:
    CliTrace(FILE *out, double start_s) : out_(out), start_s_(start_s) {}
    void frame(double t_s, TraceDirection direction, const unsigned char *bytes, int length) override;
    void exchange(double start_s, double duration_s, ExchangeKind kind, int result,
                  const ExchangeOutcome &outcome) override;
    // What the last exchange received (empty when nothing came).
    const std::vector<uint8_t> &last_reply() const { return reply_; }

private:
    FILE *out_;
    double start_s_;
    std::vector<uint8_t> reply_;
};
