// The portable signal table.
#include "sigtable.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Translates signals between local numbers, portable indices and names through one constant table.
// A row's position in that table is its portable index, so moving a row changes the number
// exchanged with other hosts. Searches run from the top and stop at the first hit, which decides
// the answer where several rows share a local number.
struct SignalRow {
    int local;
    const char* name;
    const char* shortName;
};

const SignalRow kSignals[] = {
    {0, "", ""},
    {4, "SIGHUP", "HUP"},
    {6, "SIGINT", "INT"},
    {9, "SIGQUIT", "QUIT"},
    {5, "SIGILL", "ILL"},
    {11, "SIGTRAP", "TRAP"},
    {11, "SIGIOT", "IOT"},
    {11, "SIGEMT", "EMT"},
    {3, "SIGFPE", "FPE"},
    {7, "SIGKILL", "KILL"},
    {11, "SIGBUS", "BUS"},
    {10, "SIGSEGV", "SEGV"},
    {11, "SIGSYS", "SYS"},
    {8, "SIGPIPE", "PIPE"},
    {2, "SIGALRM", "ALRM"},
    {11, "SIGTERM", "TERM"},
    {16, "SIGSTOP", "STOP"},
    {17, "SIGTSTP", "TSTP"},
    {15, "SIGCONT", "CONT"},
    {14, "SIGCHLD", "CHLD"},
    {18, "SIGTTIN", "TTIN"},
    {19, "SIGTTOU", "TTOU"},
    {11, "SIGIO", "IO"},
    {11, "SIGXCPU", "XCPU"},
    {11, "SIGXFSZ", "XFSZ"},
    {11, "SIGVTALRM", "VTALRM"},
    {11, "SIGPROF", "PROF"},
    {11, "SIGWINCH", "WINCH"},
    {11, "SIGPWR", "PWR"},
    {11, "SIGLOST", "LOST"},
    {11, "SIGURG", "URG"},
    {12, "SIGUSR1", "USR1"},
    {13, "SIGUSR2", "USR2"},
};
const int kRows = static_cast<int>(sizeof(kSignals) / sizeof(kSignals[0]));
static_assert(sizeof(kSignals) / sizeof(kSignals[0]) == 33, "33 rows");

bool allDigits(const char* text) {
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

}  // namespace

// The first match wins: 7 gives 9, and 11, which many rows hold, gives 5. With no match, 20
// becomes 0 while 40 passes through.
extern "C" int sigToPortable_(int localNumber) {
    if (localNumber < 0) return localNumber;
    for (int i = 0; i < kRows; ++i)
        if (kSignals[i].local == localNumber) return i;
    return localNumber < kRows ? 0 : localNumber;
}

extern "C" int sigFromPortable_(int index) { return index >= 0 && index < kRows ? kSignals[index].local : index; }

extern "C" int sigParse_(const char* text) {
    if (!text || !*text) return -1;
    // Signs and blanks are not digits, so "-5" goes to the name search and gives -1. The empty
    // text, which allDigits would accept, was turned away above.
    if (allDigits(text)) {
        // strtol sets errno only on overflow here, so an old ERANGE must be cleared first.
        errno = 0;
        const long value = std::strtol(text, nullptr, 10);
        return errno == ERANGE || value > INT_MAX ? -1 : static_cast<int>(value);
    }
    for (const SignalRow& row : kSignals)
        if (std::strcmp(row.shortName, text) == 0 || std::strcmp(row.name, text) == 0) return row.local;
    return -1;
}

extern "C" const char* sigName_(int index) { return index >= 0 && index < kRows ? kSignals[index].name : "UNKNOWN"; }
