#include "platform/process.h"

#include "platform/serial.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <unistd.h>

namespace {

bool (*sOnStop)() = nullptr;

void on_signal(int signal_number)
{
    if (sOnStop && sOnStop())
        return;
    // Nothing else runs while we are here: let go of the ports (an
    // exclusive claim would outlive us), then end as the signal means.
    CloseCom_All();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

}  // namespace

std::vector<std::string> Process_Arguments(int argc, char **argv)
{
    return std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0));
}

bool Stdin_Is_Terminal()
{
    return isatty(STDIN_FILENO) != 0;
}

bool Stderr_Is_Terminal()
{
    return isatty(STDERR_FILENO) != 0;
}

int Stdin_Read_All(std::string &text, size_t limit)
{
    text.clear();
    char chunk[65536];
    for (;;) {
        ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return 0;
        if (n == 0)
            return 1;
        text.append(chunk, (size_t)n);
        if (text.size() > limit)
            return -1;
    }
}

void Process_On_Stop(bool (*on_stop)())
{
    sOnStop = on_stop;
    struct sigaction sa{};
    sa.sa_handler = on_signal;   // no SA_RESTART: a sleep ends at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);   // a closed pipe is a failed write, not an end without letting go
}

void Process_Let_Go()
{
    // Nothing waits: a signal the program survived does not end it.
}

void Process_Sleep_Until(double until_s)
{
    double left = until_s - Monotonic_S();
    if (!(left > 0))
        return;
    timespec t{(time_t)left, (long)((left - (double)(time_t)left) * 1e9)};
    nanosleep(&t, nullptr);   // a signal ends it early
}
