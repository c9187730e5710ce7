// The running program on Windows: its UTF-16 command line, its console,
// and the console's requests to stop it.
#include "platform/process.h"

#include "platform/serial.h"
#include "platform/text_utf.h"

#include <cmath>
#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

namespace {

bool (*sOnStop)() = nullptr;
HANDLE sStopEvent = nullptr;   // set by a stop request the program survives
HANDLE sLetGoEvent = nullptr;  // set when the program has let go of its ports after one

// Runs on a thread of its own that the system starts for each request.
BOOL WINAPI on_console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT: case CTRL_BREAK_EVENT:
        if (sOnStop && sOnStop()) {
            SetEvent(sStopEvent);
            return TRUE;
        }
        // The system releases the process's ports as it ends it; the
        // main thread may be inside a call on one, so none is closed here.
        return FALSE;   // the default: the process ends
    case CTRL_CLOSE_EVENT: case CTRL_LOGOFF_EVENT: case CTRL_SHUTDOWN_EVENT:
        // The system ends the process when this returns, whatever it
        // answers: a program that goes on gets a few seconds to let go.
        if (sOnStop && sOnStop()) {
            SetEvent(sStopEvent);
            WaitForSingleObject(sLetGoEvent, 4500);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

std::u16string u16(const wchar_t *w)
{
    std::u16string s;
    for (; w && *w; ++w)
        s += (char16_t)*w;
    return s;
}

}  // namespace

std::vector<std::string> Process_Arguments(int argc, char **argv)
{
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> out;
    if (!wide || count != argc) {
        // The system's command line does not match what the program was
        // given: keep argv as it came.
        if (wide)
            LocalFree(wide);
        return std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0));
    }
    for (int i = 0; i < count; ++i)
        out.push_back(Utf16_To_Utf8(u16(wide[i])));
    LocalFree(wide);
    return out;
}

bool Stdin_Is_Terminal()
{
    return _isatty(_fileno(stdin)) != 0;
}

bool Stderr_Is_Terminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

int Stdin_Read_All(std::string &text, size_t limit)
{
    text.clear();
    _setmode(_fileno(stdin), _O_BINARY);
    char chunk[65536];
    for (;;) {
        size_t n = std::fread(chunk, 1, sizeof chunk, stdin);
        text.append(chunk, n);
        if (text.size() > limit)
            return -1;
        if (n < sizeof chunk)
            return std::ferror(stdin) ? 0 : 1;
    }
}

void Process_On_Stop(bool (*on_stop)())
{
    sOnStop = on_stop;
    if (!sStopEvent)
        sStopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!sLetGoEvent)
        sLetGoEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void Process_Let_Go()
{
    if (sLetGoEvent)
        SetEvent(sLetGoEvent);
}

void Process_Sleep_Until(double until_s)
{
    double left = until_s - Monotonic_S();
    if (!(left > 0))
        return;
    DWORD ms = (DWORD)std::ceil(left * 1000);
    if (sStopEvent)
        WaitForSingleObject(sStopEvent, ms);
    else
        Sleep(ms);
}
