// Asks a window, as a desktop does, whether its program still answers: a
// _NET_WM_PING client message every INTERVAL_MS, the next only once the
// last was answered (a program that does not answer is found frozen for as
// long as it does not).  Runs for SECONDS, then prints one line:
//   pings N answered M worst W.W ms median D.D ms
// and exits 1 when a ping went unanswered for more than the limit.
//   wm_ping WINDOW SECONDS [INTERVAL_MS [LIMIT_MS]]
// WINDOW is an X window id (decimal or 0x hex), as xdotool prints it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <poll.h>

namespace {

double now_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: wm_ping WINDOW SECONDS [INTERVAL_MS [LIMIT_MS]]\n");
        return 2;
    }
    Window window = std::strtoul(argv[1], nullptr, 0);
    double seconds = std::atof(argv[2]);
    double interval_ms = argc > 3 ? std::atof(argv[3]) : 10;
    double limit_ms = argc > 4 ? std::atof(argv[4]) : 50;
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "wm_ping: no X display\n");
        return 2;
    }
    Window root = DefaultRootWindow(d);
    Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    // A program answers by sending the message back to the root window.
    XSelectInput(d, root, StructureNotifyMask | SubstructureNotifyMask);
    XFlush(d);

    std::vector<double> answers;
    int sent = 0;
    double end = now_ms() + seconds * 1000;
    bool frozen = false;
    while (now_ms() < end) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long)ping;
        e.xclient.data.l[1] = ++sent;   // the "timestamp": which ping this is
        e.xclient.data.l[2] = (long)window;
        XSendEvent(d, window, False, NoEventMask, &e);
        XFlush(d);
        double start = now_ms();
        bool answered = false;
        // Waits for this ping's answer, also past the end of the run.
        while (!answered) {
            while (XPending(d)) {
                XEvent r;
                XNextEvent(d, &r);
                if (r.type == ClientMessage && r.xclient.message_type == protocols &&
                    (Atom)r.xclient.data.l[0] == ping && r.xclient.data.l[1] == sent) {
                    answers.push_back(now_ms() - start);
                    answered = true;
                }
            }
            if (answered)
                break;
            if (now_ms() - start > 30000) {
                frozen = true;
                break;
            }
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 5);
        }
        if (frozen)
            break;
        double rest = interval_ms - (now_ms() - start);
        if (rest > 0)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(rest));
    }
    std::vector<double> sorted = answers;
    std::sort(sorted.begin(), sorted.end());
    double worst = sorted.empty() ? 0 : sorted.back();
    double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    std::printf("pings %d answered %zu worst %.1f ms median %.1f ms\n", sent, answers.size(), worst, median);
    XCloseDisplay(d);
    return frozen || answers.empty() || worst > limit_ms ? 1 : 0;
}
