// The floating usage record's text form and sum, and the pipe form of a
// job's usage.
#include "ank/base/proc/usage.h"

#include "ank/base/support/qrt_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Converts the two usage records to and from their exchange forms and manages their memory. The
// floating record goes through a matching pair of print and scan formats, with -1 standing for an
// unknown value. The job record is written to and read from a flat byte buffer by helpers that
// move a shared cursor one word at a time, so writer and reader must keep the same field order. A
// buffer's size has to be computed from the same counts that are then written.
const char* const kPrintFormat =
    " %1.6f %1.6f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f "
    "%1.0f";
const char* const kScanFormat = "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf%n";

// Fixed part of the pipe form: mem, swap, utime, stime, npids, npgids,
// nthreads and room the sender announces beyond them.
const int kPipeFixed = 36;

void putWord(char*& cursor, int value) {
    // Shifting an unsigned copy fixes the byte order whatever the host's own is: 0x01020304 is
    // stored as 04 03 02 01.
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) *cursor++ = static_cast<char>((v >> (8 * i)) & 0xff);
}

int getWord(const char*& cursor) {
    uint32_t v = 0;
    // The step through unsigned char stops a byte such as 0xff from being sign-extended over the
    // higher bits. No bounds are checked here, so the caller must know that four bytes remain.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(*cursor++)) << (8 * i);
    return static_cast<int>(v);
}

void logSummary(const char* function, const JobRusage* u) {
    logMessage_(LOG_DEBUG, "%s: mem:%d, swap:%d, utime:%d, stime:%d, npids:%d, npgids=%d, pgid[0]=%d nthreads=%d",
                function, u->mem, u->swap, u->utime, u->stime, u->npids, u->npgids,
                u->npgids > 0 && u->pgid ? u->pgid[0] : 0, u->nthreads);
}

}  // namespace

extern "C" void initRusage_(qrtRusage* usage) {
    for (double& v : usage->value) v = -1;
}

extern "C" int printRusage_(FILE* stream, const qrtRusage* usage) {
    const double* v = usage->value;
    // Only the first two values keep decimals (six); the others are rounded to whole numbers, so a
    // scan of this text does not restore their fractions.
    return std::fprintf(stream, kPrintFormat, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                        v[11], v[12], v[13], v[14], v[15], v[16], v[17], v[18]);
}

extern "C" int scanRusage_(const char* text, qrtRusage* usage, int* consumed) {
    double* v = usage->value;
    // The closing %n is reached only after all 19 conversions succeed and is not counted in the
    // result. A shorter text therefore leaves this 0, even though some values were stored.
    int used = 0;
    const int read = std::sscanf(text, kScanFormat, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                                 &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &used);
    if (consumed) *consumed = used;
    return read;
}

extern "C" qrtRusage* addRusage_(qrtRusage* into, const qrtRusage* added) {
    for (int i = 0; i < QRT_RUSAGE_COUNT; ++i) {
        const double a = into->value[i];
        const double b = added->value[i];
        // Negative means unknown: 2 and 3 give 5, -1 and 5 give 5, and -1 with -1 stays -1.
        into->value[i] = (a >= 0 && b >= 0) ? a + b : (a > b ? a : b);
    }
    return into;
}

extern "C" int* initUnsetWords_(int* words) {
    for (int i = 0; i < 18; ++i) words[i] = -1;
    return words;
}

extern "C" void freeJobRusage_(JobRusage* usage) {
    if (!usage) return;
    std::free(usage->pidInfo);
    std::free(usage->pgid);
    // Clearing the pointers and counts makes a second call harmless and keeps loops over the
    // counts away from freed arrays.
    usage->pidInfo = nullptr;
    usage->pgid = nullptr;
    usage->npids = 0;
    usage->npgids = 0;
}

extern "C" int jobRusagePipeSize_(const JobRusage* usage) {
    return 16 * usage->npids + 4 * usage->npgids + kPipeFixed;
}

extern "C" int setJRusageToBuf(const JobRusage* usage, char* buffer) {
    logMessage_(LOG_DEBUG, "%s: entering..", "setJRusageToBuf");
    char* cursor = buffer;
    putWord(cursor, usage->mem);
    putWord(cursor, usage->swap);
    putWord(cursor, usage->utime);
    putWord(cursor, usage->stime);
    putWord(cursor, usage->npids);
    // Only pid and pgid of an entry are sent; ppid and jobid are not part of this form.
    for (int i = 0; i < usage->npids; ++i) {
        putWord(cursor, usage->pidInfo[i].pid);
        putWord(cursor, usage->pidInfo[i].pgid);
    }
    putWord(cursor, usage->npgids);
    for (int i = 0; i < usage->npgids; ++i) putWord(cursor, usage->pgid[i]);
    // The content is 28 + 8 * npids + 4 * npgids bytes, at least 8 fewer than announced. With 2
    // processes and 1 group that is 48 of 72 bytes, leaving 24 to be zeroed.
    putWord(cursor, usage->nthreads);
    // The announced size is larger than the content: the rest is padding.
    std::memset(cursor, 0, static_cast<size_t>(buffer + jobRusagePipeSize_(usage) - cursor));
    logSummary("setJRusageToBuf", usage);
    return 0;
}

extern "C" int setBufToJRusage(JobRusage* usage, const char* buffer, int size) {
    logMessage_(LOG_DEBUG, "%s: entering..", "setBufToJRusage");
    // Arrays the record already holds are overwritten, not freed, so the caller must release them
    // beforehand. From here on the pointers are null, which lets the failure paths call
    // freeJobRusage_.
    std::memset(usage, 0, sizeof *usage);
    const char* cursor = buffer;
    const char* const end = buffer + (size > 0 ? size : 0);
    auto left = [&] { return static_cast<long>(end - cursor); };
    // Counts come from another process: each is checked against the bytes
    // that are really there before it sizes an allocation.
    if (left() < 20) return -1;
    usage->mem = getWord(cursor);
    usage->swap = getWord(cursor);
    usage->utime = getWord(cursor);
    usage->stime = getWord(cursor);
    const int npids = getWord(cursor);
    // Each entry takes 8 bytes, and the further 8 are the npgids and nthreads words that must
    // follow. Passing this test covers the reads up to and including npgids.
    if (npids < 0 || static_cast<long>(npids) * 8 + 8 > left()) return -1;
    if (npids > 0) {
        usage->pidInfo = static_cast<PidInfo*>(std::calloc(static_cast<size_t>(npids), sizeof(PidInfo)));
        if (!usage->pidInfo) {
            logMessage_(LOG_ERR, "%s: mallc: %M", "setBufToJRusage");
            return -1;
        }
        for (int i = 0; i < npids; ++i) {
            usage->pidInfo[i].pid = getWord(cursor);
            usage->pidInfo[i].pgid = getWord(cursor);
        }
    }
    usage->npids = npids;
    const int npgids = getWord(cursor);
    // The extra 4 bytes are for nthreads. The process array may exist by now, so failures from
    // here on release it.
    if (npgids < 0 || static_cast<long>(npgids) * 4 + 4 > left()) {
        freeJobRusage_(usage);
        return -1;
    }
    if (npgids > 0) {
        usage->pgid = static_cast<int*>(std::calloc(static_cast<size_t>(npgids), sizeof(int)));
        if (!usage->pgid) {
            logMessage_(LOG_ERR, "%s: malloc: %M", "setBufToJRusage");
            freeJobRusage_(usage);
            return -1;
        }
        for (int i = 0; i < npgids; ++i) usage->pgid[i] = getWord(cursor);
    }
    usage->npgids = npgids;
    // The padding after this word is neither read nor checked.
    usage->nthreads = getWord(cursor);
    logSummary("setBufToJRusage", usage);
    return 0;
}
