/*
 * Runs the serving loop both shells share: it parses the options and fault lists, builds the
 * starting state, then reads bytes from a DevsimLine, cuts them into request frames, passes each
 * to Devsim_Handle and queues the reply chunks by send time. Devsim_Start must run before
 * Devsim_Serve, because it sets the start time that log lines and the handler's clock count from
 * and opens the log that the loop writes and closes. The loop keeps a receive buffer, a queue of
 * outgoing chunks and a flag for unsaved state, and rewrites the state file after each change and
 * once at the end.
 */
#include "tools/devsim/devsim_serve.h"

#include "platform/serial.h"
#include "platform/text_file.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <sstream>

namespace {

// Frames are cut by their length, not by gaps; silence only discards leftover bytes that never
// formed a whole frame, so a 5-byte fragment followed by nothing for 20 ms is logged as rx and
// cleared.
constexpr int kFrameSilenceMs = 20;                   // a partial frame this old is dropped
constexpr size_t kMostFileBytes = 16 * 1024 * 1024;   // a state or fault file larger than this is refused

// One scheduled chunk; frame holds the whole reply only on a reply's first chunk, so the log gets
// one tx line per reply rather than one per chunk.
struct Outgoing {
    double due;                  // monotonic time to send at
    std::vector<uint8_t> bytes;
    bool starts_frame;           // log the whole frame with its first chunk
    std::vector<uint8_t> frame;
};

double sStart = 0;          // monotonic time at start-up: log times count from it
FILE *sLog = nullptr;       // traffic log, when asked for

void log_frame(const char *direction, const std::vector<uint8_t> &bytes)
{
    if (!sLog)
        return;
    // Each line is the direction, seconds since start-up to six decimals, then each byte as two
    // hex digits.
    std::fprintf(sLog, "%s %.6f", direction, Monotonic_S() - sStart);
    for (uint8_t b : bytes)
        std::fprintf(sLog, " %02X", b);
    std::fputc('\n', sLog);
    std::fflush(sLog);
}

bool read_file(const std::string &path, std::string &out)
{
    // Text_File_Read reports success as 1; every other result counts as unreadable.
    return Text_File_Read(path, out, kMostFileBytes) == 1;
}

bool add_fault(const std::string &text, std::vector<DevsimFault> &faults)
{
    DevsimFault f;
    std::string err;
    if (!Devsim_Parse_Fault(text, f, err)) {
        std::fprintf(stderr, "orn-devsim: %s\n", err.c_str());
        return false;
    }
    faults.push_back(f);
    return true;
}

// Sends what is due; returns the time of the next chunk or -1.
double send_due(const DevsimLine &line, std::deque<Outgoing> &out)
{
    // Chunks leave in queue order; a chunk whose time has passed is still written, and the loop
    // stops at the first one not yet due.
    while (!out.empty() && out.front().due <= Monotonic_S()) {
        Outgoing &o = out.front();
        if (o.starts_frame)
            log_frame("tx", o.frame);
        line.write(o.bytes.data(), o.bytes.size());
        out.pop_front();
    }
    return out.empty() ? -1 : out.front().due;
}

void queue_reply(const DevsimReply &reply, std::deque<Outgoing> &out)
{
    // A new reply is timed from the last queued chunk rather than from now, so two replies never
    // interleave: if the queue ends at t=5.30 and this reply's chunks have delays 0 and 50 ms,
    // they go at 5.30 and 5.35.
    double at = out.empty() ? Monotonic_S() : out.back().due;
    std::vector<uint8_t> frame;
    for (const DevsimChunk &c : reply.chunks)
        frame.insert(frame.end(), c.bytes.begin(), c.bytes.end());
    bool first = true;
    for (const DevsimChunk &c : reply.chunks) {
        // Delays accumulate, each counted from the chunk before.
        at += c.delay_ms / 1000.0;
        out.push_back({at, c.bytes, first, first ? frame : std::vector<uint8_t>{}});
        first = false;
    }
}

}  // namespace

void Devsim_Usage(FILE *to, bool for_port)
{
    std::fputs(for_port ? "usage: orn-devsim --port COMn [options]\n"
                          "  --port COMn      serve the converter on this serial port (the other end of a\n"
                          "                   null-modem cable or of a virtual port pair)\n"
                        : "usage: orn-devsim [options]\n",
               to);
    std::fputs(
        "  --state FILE     load the state from FILE if it exists; save it there on\n"
        "                   every change and at exit\n"
        "  --mode N         start in mode N (0..3; other values test the program)\n"
        "  --static-buffer  keep the data buffer still instead of moving it\n"
        "  --log FILE       traffic log: one line per frame, rx/tx, seconds, hex bytes\n",
        to);
    if (!for_port)
        std::fputs(
            "  --link PATH      make a symlink PATH to the pty (removed at exit)\n"
            "  --com N|auto     appear as port COM N (225..256) of orn-config; auto (the\n"
            "                   default) takes the first free number\n"
            "  --no-com         appear as no port of orn-config (only the pty and --link)\n",
            to);
    std::fputs(
        "  --fault FAULT    inject a fault: KIND[=PARAM][@N|@N+] (N-th request only,\n"
        "                   or from the N-th on; always without @).  KIND: none,\n"
        "                   crc_lo, crc_hi, exception[=code], short[=bytes], ident,\n"
        "                   delay=ms, pieces[=gap ms], noise[=ms], echo, count=n,\n"
        "                   paced=baud[,turnaround ms], late=ms, twice[=gap ms],\n"
        "                   forget (writes answered as taken, nothing kept)\n"
        "  --faults FILE    faults from a file, one FAULT per line\n"
        "  -h, --help       print this help and exit\n",
        to);
}

bool Devsim_Parse_Args(int argc, char **argv, DevsimOptions &o, std::vector<DevsimFault> &faults, bool for_port)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument; when the option is the last one it returns false, the
        // chain falls through to the final else and the command line is refused.
        auto value = [&](std::string &out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            Devsim_Usage(stdout, for_port);
            std::exit(0);
        } else if (a == "--static-buffer") {
            o.static_buffer = true;
        } else if (a == "--state" && value(o.state_file)) {
        } else if (a == "--log" && value(o.log_file)) {
        } else if (!for_port && a == "--link" && value(o.link)) {
        } else if (!for_port && a == "--com" && value(o.com)) {
        } else if (!for_port && a == "--no-com") {
            o.com.clear();
        } else if (for_port && a == "--port" && value(o.port)) {
        } else if (a == "--mode" && value(v)) {
            char *end;
            long m = std::strtol(v.c_str(), &end, 10);
            // Any 16-bit value is accepted, not only 0..3, so modes the program does not expect
            // can be served.
            if (*end || m < 0 || m > 0xFFFF)
                return false;
            o.mode = (int)m;
        } else if (a == "--fault" && value(v)) {
            if (!add_fault(v, faults))
                return false;
        } else if (a == "--faults" && value(v)) {
            std::string text;
            if (!read_file(v, text)) {
                std::fprintf(stderr, "orn-devsim: cannot read %s\n", v.c_str());
                return false;
            }
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                // Tolerates CRLF files; blank lines and lines starting with # are skipped.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (!line.empty() && line[0] != '#' && !add_fault(line, faults))
                    return false;
            }
        } else {
            return false;
        }
    }
    // Only the COM-port shell needs an option given, --port.
    return !for_port || !o.port.empty();
}

int Devsim_Start(Devsim &sim, const DevsimOptions &o)
{
    sStart = Monotonic_S();
    Devsim_Default_State(sim.state);
    if (!o.state_file.empty()) {
        std::string text, err;
        // A missing or unreadable state file leaves the defaults in place; only a file that reads
        // but does not parse ends the start with exit code 2. Parsing starts from the defaults, so
        // the file may name only some values.
        if (read_file(o.state_file, text) && !Devsim_Parse_State(text, sim.state, err)) {
            std::fprintf(stderr, "orn-devsim: %s: %s\n", o.state_file.c_str(), err.c_str());
            return 2;
        }
    }
    // Applied after the file is loaded, so --mode wins over the file's mode.
    if (o.mode >= 0)
        sim.state.regs[SIM_REG_MODE] = o.mode;
    if (o.static_buffer)
        sim.state.buffer_live = false;
    if (!o.log_file.empty() && !(sLog = std::fopen(o.log_file.c_str(), "w"))) {
        std::fprintf(stderr, "orn-devsim: cannot write %s\n", o.log_file.c_str());
        return 2;
    }
    return 0;
}

void Devsim_Serve(Devsim &sim, const DevsimOptions &o, const DevsimLine &line, const std::atomic<bool> &stop)
{
    std::vector<uint8_t> rx;      // bytes of the frame being received
    double last_rx = 0;           // when the last byte arrived
    std::deque<Outgoing> out;     // reply chunks waiting for their time
    bool dirty = false;           // state changed since the last save
    while (!stop) {
        const double next = send_due(line, out);
        // The wait is capped at one second so stop is checked at least that often, and is shorter
        // when a chunk falls due or a partial frame's silence limit comes first.
        double until = Monotonic_S() + 1.0;
        if (next >= 0)
            until = std::min(until, next);
        if (!rx.empty())
            until = std::min(until, last_rx + kFrameSilenceMs / 1000.0);
        uint8_t buf[2048];
        const int n = line.read_some(buf, (int)sizeof buf, until);
        if (n < 0)
            break;   // the line is gone
        if (n > 0) {
            rx.insert(rx.end(), buf, buf + n);
            last_rx = Monotonic_S();
        }
        // A length of 0 means more bytes are needed, and a length beyond what has arrived also
        // waits; several whole frames from one read are answered in order.
        for (size_t len; !rx.empty() && (len = Devsim_Frame_Length(rx.data(), rx.size())) && len <= rx.size();) {
            std::vector<uint8_t> frame(rx.begin(), rx.begin() + (long)len);
            rx.erase(rx.begin(), rx.begin() + (long)len);
            log_frame("rx", frame);
            // The handler's clock counts seconds from start-up, which is what moves the live
            // buffer.
            DevsimReply reply = Devsim_Handle(sim, frame.data(), frame.size(), Monotonic_S() - sStart);
            dirty |= reply.state_changed;
            queue_reply(reply, out);
        }
        // Sending before the save keeps a slow file write from delaying a reply that is already
        // due.
        send_due(line, out);   // answer before the slower state save
        if (!rx.empty() && Monotonic_S() - last_rx >= kFrameSilenceMs / 1000.0) {
            log_frame("rx", rx);   // an incomplete frame, dropped after silence
            rx.clear();
        }
        if (dirty && !o.state_file.empty()) {
            Text_File_Save(o.state_file, Devsim_State_Text(sim.state));
            dirty = false;
        }
    }
    // A final save runs even when nothing changed.
    if (!o.state_file.empty())
        Text_File_Save(o.state_file, Devsim_State_Text(sim.state));
    if (sLog) {
        std::fclose(sLog);
        sLog = nullptr;
    }
}
