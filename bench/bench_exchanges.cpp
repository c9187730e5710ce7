// Time per exchange beyond its mandated wait, ours against libmodbus, both
// talking to the simulated converter over a pty.  Prints a table.
//   bench_exchanges [ORN-DEVSIM-PATH] [REPEATS]
#include "modbus/modbus_api.h"
#include "platform/orn_status.h"
#include "platform/serial.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <modbus.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The simulator is started with "--com 250" and the link opens port 250; these two must match. The
// refusing simulator uses kCom + 1, started as "251".
constexpr int kCom = 250;

// A monotonic clock, so a change of the wall clock during a run cannot skew the measured times.
double now_s()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

// One line of the table: its label and one overhead in milliseconds for each exchange timed.
struct Row {
    std::string what;
    std::vector<double> overhead_ms;
};

// Nearest-rank percentile on a sorted copy, so the caller's order is untouched. For 50 samples and
// p = 0.9 the index is 0.9 * 49 + 0.5 = 44.6, truncated to 44.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[(size_t)(p * (double)(v.size() - 1) + 0.5)];
}

// Starts the simulator as port `com` with its extra arguments; returns its
// pid and the pty it serves.
pid_t start_simulator(const char *devsim, const char *com, const char *fault, std::string &pty)
{
    // The simulator prints the pty it serves as its first line on standard output; the pipe
    // carries that line back to the parent.
    int out[2];
    if (pipe(out) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        if (fault)
            execl(devsim, devsim, "--com", com, "--static-buffer", "--fault", fault, (char *)nullptr);
        else
            execl(devsim, devsim, "--com", com, "--static-buffer", (char *)nullptr);
        // Reached only when execl fails; the parent then reads end-of-file and gets an empty pty
        // name.
        _exit(127);
    }
    // The parent closes its write end so that the read below sees end-of-file once the child's end
    // is gone.
    close(out[1]);
    char c;
    // Reads one byte at a time up to the first newline, so the simulator's later output stays
    // unread in the pipe.
    while (read(out[0], &c, 1) == 1 && c != '\n')
        pty += c;
    close(out[0]);
    return pid;
}

}  // namespace

int main(int argc, char **argv)
{
    char devsim[4096];
    // The path is made absolute before the chdir into the run folder, which would break a relative
    // one.
    if (!realpath(argc > 1 ? argv[1] : "build-bench/orn-devsim", devsim)) {
        std::perror("orn-devsim");
        return 1;
    }
    // With 50 repeats the runs are 50 single reads, 5 rounds of 40 table rows (200 samples), 25
    // buffer reads, 25 exception replies and 50 libmodbus reads.
    int repeats = argc > 2 ? std::atoi(argv[2]) : 50;
    char run_dir[] = "/tmp/orn-bench-XXXXXX";
    // A fresh folder for each run; ORN_RUN_DIR tells both the simulator and Link_Open where the
    // simulated ports' links live.
    if (!mkdtemp(run_dir) || chdir(run_dir) != 0)
        return 1;
    setenv("ORN_RUN_DIR", run_dir, 1);
    std::string pty;
    pid_t sim = start_simulator(devsim, "250", nullptr, pty);
    // An empty pty name means the child ended or printed nothing before its newline.
    if (sim <= 0 || pty.empty()) {
        std::fprintf(stderr, "cannot start %s\n", devsim);
        return 1;
    }

    ModbusLink link;
    link.port = kCom;
    if (Link_Open(link) < 0) {
        std::fprintf(stderr, "cannot open the simulator's port\n");
        return 1;
    }
    std::vector<Row> rows;
    int values[500];
    int failures = 0;

    // Overhead is the elapsed time minus the mandated wait. A result other than 1 counts as a
    // failed exchange, but its time is kept as well.
    Row single{"ORN_RW, one register (wait 100 ms)", {}};
    for (int i = 0; i < repeats; ++i) {
        double t0 = now_s();
        failures += ORN_RW(link, 3, 0x1F00, 1, ORN_RW_DELAY_S, values) != 1;
        single.overhead_ms.push_back((now_s() - t0 - ORN_RW_DELAY_S) * 1000);
    }
    rows.push_back(single);

    // repeats / 10 rounds of all 40 rows, with at least one round, so small repeat counts still
    // measure the table.
    Row table{"ORN_Read_Array, 40-row table (wait 10 ms per row)", {}};
    for (int rep = 0; rep < std::max(1, repeats / 10); ++rep)
        for (int r = 1; r <= 40; ++r) {
            double t0 = now_s();
            // Set_Array is given the row number r, from 1 to 40, before each read, so each round
            // reads rows 1 to 40 in turn.
            Set_Array(link.frame, link.slave, 3, 5, r);
            failures += ORN_Read_Array(link, 8, 11, 3, values) != 1;
            table.overhead_ms.push_back((now_s() - t0 - ORN_BLOCK_DELAY_S) * 1000);
        }
    rows.push_back(table);

    Row buffer{"ORN_RW, 500-word data buffer (wait 100 ms)", {}};
    for (int i = 0; i < std::max(1, repeats / 2); ++i) {
        double t0 = now_s();
        failures += ORN_RW(link, 3, 9, 500, ORN_RW_DELAY_S, values) != 1;
        buffer.overhead_ms.push_back((now_s() - t0 - ORN_RW_DELAY_S) * 1000);
    }
    rows.push_back(buffer);
    Link_Close(link);

    // An exception reply: judged once its five bytes are in, not at the
    // reply's deadline.
    Row exception{"ORN_RW, exception reply to one register (wait 100 ms)", {}};
    std::string pty2;
    // A second simulator, on its own port, given the fault "exception=2", so that its replies are
    // exceptions.
    pid_t sim2 = start_simulator(devsim, "251", "exception=2", pty2);
    ModbusLink refusing;
    refusing.port = kCom + 1;
    if (sim2 > 0 && Link_Open(refusing) == 0) {
        for (int i = 0; i < std::max(1, repeats / 2); ++i) {
            double t0 = now_s();
            // Here an exception is the expected outcome: any other result counts as a failure.
            failures += ORN_RW(refusing, 3, 0x1F00, 1, ORN_RW_DELAY_S, values) != ORN_EXCEPTION;
            exception.overhead_ms.push_back((now_s() - t0 - ORN_RW_DELAY_S) * 1000);
        }
        Link_Close(refusing);
    }
    // Stopped whether or not its port opened, but only when fork returned a child.
    if (sim2 > 0) {
        kill(sim2, SIGTERM);
        waitpid(sim2, nullptr, 0);
    }
    rows.push_back(exception);

    // libmodbus on the same pty, the same single-register read, no wait.
    Row lib{"libmodbus, one register (no wait)", {}};
    // libmodbus talks to the first simulator's pty at 9600 8N1, slave 1, reading the same
    // register. Nothing is subtracted from its time, since it has no mandated wait.
    modbus_t *ctx = modbus_new_rtu(pty.c_str(), 9600, 'N', 8, 1);
    modbus_set_slave(ctx, 1);
    if (modbus_connect(ctx) == 0) {
        uint16_t reg;
        for (int i = 0; i < repeats; ++i) {
            double t0 = now_s();
            failures += modbus_read_registers(ctx, 0x1F00, 1, &reg) != 1;
            lib.overhead_ms.push_back((now_s() - t0) * 1000);
        }
        modbus_close(ctx);
    }
    // Freed whether or not the connection succeeded.
    modbus_free(ctx);
    rows.push_back(lib);

    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);

    // Rows with no samples, such as an exception row whose simulator did not start, are left out
    // of the table.
    std::printf("%-52s %6s %12s %12s\n", "exchange", "n", "median ms", "p90 ms");
    for (const Row &r : rows)
        if (!r.overhead_ms.empty())
            std::printf("%-52s %6zu %12.3f %12.3f\n", r.what.c_str(), r.overhead_ms.size(),
                        percentile(r.overhead_ms, 0.5), percentile(r.overhead_ms, 0.9));
    // The comparison uses the single-register row, which is pushed first, and the libmodbus row.
    double ours = percentile(rows[0].overhead_ms, 0.5), theirs = percentile(lib.overhead_ms, 0.5);
    std::printf("\nours beyond the wait minus libmodbus, one register: %+.3f ms (goal: at most +0.1 ms)\n",
                ours - theirs);
    if (!exception.overhead_ms.empty())
        std::printf("exception reply judged after the wait: median %.3f ms (goal: within 5 ms of its last byte)\n",
                    percentile(exception.overhead_ms, 0.5));
    std::printf("failed exchanges: %d\n", failures);
    // Any failed exchange makes the exit code 1.
    return failures ? 1 : 0;
}
