/* A plain C client of libkelobase.so, run as its own process by
 * EntryPointsTest.
 *   entry_probe checks  calls every kind of entry point and prints one
 *                       "FAIL" line per unexpected answer, then
 *                       "entry points answered"; exits with the number of
 *                       failures.
 *   entry_probe log     initialises, logs an assertion report, uninitialises. */
#include "SDK/base/core/KeloEntryPoints.h"

#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

/* Handed back by checks() as the exit status of the process, so 0 means that each CHECK which ran
   held. */
static int failures = 0;

/* A failed check is counted and reported, and the run goes on, so one run can show several
   failures. The condition is evaluated once, which is why calls with side effects may stand in it;
   the arguments after it are evaluated only on failure. At least a format string has to follow the
   condition, and the do/while form lets the macro be the body of a loop without braces. */
#define CHECK(condition, ...)                                \
    do {                                                     \
        if (!(condition)) {                                  \
            ++failures;                                      \
            printf("FAIL line %d: %s: ", __LINE__, #condition); \
            printf(__VA_ARGS__);                             \
            printf("\n");                                    \
        }                                                    \
    } while (0)

/* The entry points answer in signed 32-bit integers, while a literal such as 0x86004E35 is
   unsigned. The cast turns it into the negative value that is returned, here -2046800331, so both
   sides of a comparison have one type. */
#define CODE(value) ((int32_t)(value))

/* Empties the thread's slot; what was kept there is released. */
static void dropLastException(void) { keloSetException(NULL); }

/* Thread body for checkErrors. The pointer at out is input as well as output: its starting value
   seeds the call, so a slot that reads as empty must have been written as NULL and not just left
   alone. */
static void* readOtherSlot(void* out) {
    KeloException* exception = (KeloException*)out;
    keloGetException(&exception);
    *(KeloException**)out = exception;
    /* The answer travels through out, so the thread's own return value carries nothing. */
    return NULL;
}

/* One interface id: the function that returns it, the exported array with the same text, and the
   text expected of both. The array is NULL for ids that are checked through their function alone. */
struct IdCase {
    const char* (*function)(void);
    const char* data;
    const char* text;
};

/* Compares the ids as text, so upper and lower case matter: the third group of several ids is
   written in lower case and has to stay so. */
static void checkIds(void) {
    const struct IdCase withData[] = {
        {__uuidofIObjectUnknown, uuidofIObjectUnknown, "3A5D2607-5506-442f-9687-A10332328A74"},
        {__uuidofIConnection, uuidofIConnection, "3AA94D16-EB04-4c7a-916F-F84DFD61E777"},
        {__uuidofIConnectionSecurityCallback, uuidofIConnectionSecurityCallback, "06B541A1-9DC9-46e4-A259-006787F4B07B"},
        {__uuidofISession, uuidofISession, "71983739-3B4A-4c7f-95AF-ED1CC80A73DC"},
        {__uuidofISessionCallback, uuidofISessionCallback, "4363A93D-7949-4a2b-9FEE-3A7D8623E965"},
        {__uuidofISerializeable, uuidofISerializeable, "87A05824-E347-4c9e-A391-3370F13C9D02"},
        {__uuidofIDataStream, uuidofIDataStream, "7120E7B5-05D3-47a4-92A8-1963EDCFA9EA"},
        {__uuidofIInputStream, uuidofIInputStream, "D7022B54-1E8B-4e6e-87D7-73BCC1F733A7"},
        {__uuidofIOutputStream, uuidofIOutputStream, "BA3ED910-DCA4-48af-9EB0-E105A6012B00"},
        {__uuidofITaskInputHandle, uuidofITaskInputHandle, "2915759D-4902-4be5-889C-81E983B58BA4"},
        {__uuidofITaskOutputHandle, uuidofITaskOutputHandle, "1CF1A4CA-6502-46fd-B899-711A9F5A4B1F"},
        {__uuidofIEnumItems, uuidofIEnumItems, "7D1C2957-EFD2-4336-AC24-6A6A05084323"},
        {__uuidofIMessage, uuidofIMessage, "8C161186-C652-4184-8D06-F343A4D1EA92"},
        {__uuidofIServiceContext, uuidofIServiceContext, "C527CAC8-8AC4-4506-B392-6AD643C5E8D5"},
        {__uuidofISessionContext, uuidofISessionContext, "A6BCD6B6-C07D-4f86-BF7B-63E999142694"},
        {__uuidofIServiceContainer, uuidofIServiceContainer, "D70FAD49-7878-490f-9B11-AD22E0E4AF4F"},
        {__uuidofIServiceDriver, uuidofIServiceDriver, "2E151F24-961C-4e8e-88B2-C75CA644E6A9"},
        {__uuidofITaskContext, uuidofITaskContext, "66789616-4E95-4fa5-B301-6B4281167614"},
        {__uuidofIException, uuidofIException, "9D78005F-5602-460b-B148-0AB525098FB2"},
        {__uuidofIConnection2, uuidofIConnection2, "62DD3F48-4596-4a32-B77D-CD8476EEA474"},
        {__uuidofISession2, uuidofISession2, "26F9936D-1721-47b4-A511-E7312711CBCB"},
        {__uuidofIConnection3, NULL, "901240FF-F43C-4546-A25F-BB3DC4CCAA36"},
        {__uuidofINamedAttributes, NULL, "12A5C493-BAA0-42a3-B2C5-86CC7389DCB1"},
        {__uuidofITaskInputHandle2, NULL, "AE3F574C-4523-41ee-93E1-61AA86FE4A37"},
        {__uuidofISession3, NULL, "BBECF6B0-B2F0-4b2c-ADAE-B5BC0B179EEE"},
        {__uuidofIVersionedServiceContainer, NULL, "93962F95-8316-4c37-8B09-8DB3118E2B7C"},
        {__uuidofIServiceDriver2, NULL, "29AEC586-59D1-467d-89C7-EA9E453F48A6"},
        {__uuidofIUserObjectUnknown, NULL, "F911AEF2-CA24-4636-B357-2CB3C6F827FF"},
        {__uuidofISessionContext2, NULL, "1A74936F-046F-488f-8DD3-DF3ECCC5FC4D"},
        {__uuidofIVersionedServiceContainer2, NULL, "45E34ECC-FE5C-4e3e-BE84-DB59729163B7"},
        {__uuidofIServiceContext2, NULL, "E0EE2ADA-EBB0-43bf-B3AA-608304EBA19A"},
    };
    /* An id has 36 characters, at offsets 0 to 35. The four bytes from offset 36 are its
       terminator and three more zeros, so an exported array must hold at least 40 bytes for this
       comparison. */
    static const char zeros[4] = {0, 0, 0, 0};
    size_t i;
    for (i = 0; i < sizeof withData / sizeof withData[0]; ++i) {
        const struct IdCase* c = &withData[i];
        CHECK(strcmp(c->function(), c->text) == 0, "%s", c->text);
        if (c->data) {
            CHECK(strcmp(c->function(), c->data) == 0, "%s", c->text);
            CHECK(memcmp(c->data + 36, zeros, 4) == 0, "%s", c->text);
        }
    }
}

/* Pins the names and limits that clients get through functions. A changed spelling would compile
   everywhere and show up here as a failed comparison. */
static void checkConstants(void) {
    const struct {
        const char* (*function)(void);
        const char* text;
    } texts[] = {
        {__constSessionMetadataAttr, "sessionTag"},     {__constAppErrorCode, "appErrorCode"},
        {__constAppErrorMsg, "appErrorMsg"},            {__constAppErrorType, "appErrorType"},
        {__constIsAppErrorAttached, "isAppErrorAttached"}, {__constTaskTagAttr, "taskTag"},
        {__constSessionPriorityAttr, "sessionPriority"}, {__constSessionServiceNameAttr, "serviceName"},
        {__constApplyDebugAction, "ApplyDebugAction"},
    };
    size_t i;
    for (i = 0; i < sizeof texts / sizeof texts[0]; ++i)
        CHECK(strcmp(texts[i].function(), texts[i].text) == 0, "%s", texts[i].text);
    CHECK(__constTimeoutMax() == 31556926, "%d", __constTimeoutMax());
    CHECK(__constTimeoutMin() == 0, "%d", __constTimeoutMin());
    CHECK(__constNullLength() == -1, "%d", __constNullLength());
    /* The infinite time-out exists both as a macro and as a function, and the two must agree on
       -1. */
    CHECK(TIMEOUT_INFINITE == -1 && __constTimeoutInfinite() == TIMEOUT_INFINITE, "%d", TIMEOUT_INFINITE);
}

/* Follows one assertion report through the slot of the calling thread, then tries the refused and
   the harmless calls. The slot has to be empty again before the "second" read, or that read would
   find the first report. */
static void checkErrors(void) {
    KeloException* exception = NULL;
    /* An address that is not NULL and cannot be that of a real exception. It marks a pointer as
       not yet written and is compared but not dereferenced. */
    KeloException* sentinel = (KeloException*)&exception;
    KeloException* other = sentinel;
    pthread_t thread;
    /* A false condition with the raise flag does two things: it returns the code checked next and
       leaves a report in this thread's slot. */
    int32_t result = keloAssert(false, "d", "f.c", 12, KELO_ASSERT_RAISE);
    CHECK(result == CODE(0x86004E99), "0x%x", result);
    /* The report is this thread's only. */
    pthread_create(&thread, NULL, readOtherSlot, &other);
    /* The other thread writes to the variable other, so it may be read only after the join. */
    pthread_join(thread, NULL);
    CHECK(other == NULL, "%p", (void*)other);
    CHECK(keloGetException(&exception) == 0 && exception != NULL, "first");
    /* Puts the fetched report back into the slot so that dropLastException can release it from
       there. */
    keloSetException(exception);
    dropLastException();
    /* Seeded again, because a NULL left over from before would look the same as a NULL written by
       the call. */
    exception = sentinel;
    CHECK(keloGetException(&exception) == 0 && exception == NULL, "second");

    CHECK(keloGetException(NULL) == CODE(0x80000001), "null out");
    exception = sentinel;
    /* A refused creation returns its code and must not touch the out pointer, which still holds
       the sentinel afterwards. */
    CHECK(keloCreateException(5, NULL, "f", 1, &exception) == CODE(0x80000001), "null description");
    CHECK(exception == sentinel, "left untouched");
    CHECK(keloAssert(true, "holds", "f.c", 1, KELO_ASSERT_RAISE) == 0, "true");
    /* The raise flag, not the false condition alone, makes keloAssert return an error: without
       flags the same kind of call returns 0. */
    CHECK(keloAssert(false, "no flags", "f.c", 1, 0) == 0, "no flags");
}

/* Covers creating and destroying a message: filled, without arguments, with an unknown id, and
   with null pointers. Each message created here is destroyed before the pointer is used for the
   next one. */
static void checkMessages(void) {
    /* Starts on a string literal, which must not reach keloDestroyI18NMessage; the first
       successful call replaces it. */
    char* message = (char*)"untouched";
    const char* fallback = "the default";
    /* The text of message 20121 has three places, so "a", "b" and "c" fill {0}, {1} and {2}, and
       the first NULL after them ends the list. */
    CHECK(keloCreateI18NMessage(20121, fallback, "a", "b", "c", NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                                &message) == 0, "filled");
    CHECK(message && strcmp(message, "file : a, line : b, c") == 0, "%s", message ? message : "(null)");
    /* Destroying takes the address of the pointer, which lets it set the caller's copy to NULL. */
    CHECK(keloDestroyI18NMessage(&message) == 0 && message == NULL, "destroyed");
    /* Arguments end at the first null one. */
    CHECK(keloCreateI18NMessage(20121, fallback, NULL, "b", "c", NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                                &message) == 0, "no arguments");
    /* The first argument is NULL here, so "b" and "c" behind it are not looked at and the three
       places stay in the text as they are. */
    CHECK(message && strcmp(message, "file : {0}, line : {1}, {2}") == 0, "%s", message ? message : "(null)");
    keloDestroyI18NMessage(&message);
    CHECK(keloCreateI18NMessage(7777777, fallback, "a", NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                                &message) == 0, "unknown id");
    /* For an unknown id the text is that of the default, but in storage of its own. Were it the
       caller's literal, the destroy call that follows would be given memory the API did not
       allocate. */
    CHECK(message && message != fallback && strcmp(message, fallback) == 0, "%s", message ? message : "(null)");
    keloDestroyI18NMessage(&message);
    CHECK(keloCreateI18NMessage(20121, fallback, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                                NULL) == CODE(0x86004E35), "null out");
    /* The refused call may have left a report in the slot; emptying it keeps one check from
       affecting the next. */
    dropLastException();
    CHECK(keloDestroyI18NMessage(NULL) == CODE(0x86004E35), "null message");
    dropLastException();
}

static void checkObjects(void) {
    KeloObjectUnknown* object = NULL;
    KeloObjectUnknown* again = NULL;
    void* buffer = NULL;
    CHECK(keloAllocateInputStream(&object) == 0 && object != NULL, "input stream");
    CHECK(keloAllocateOutputStream(&object) == 0 && object != NULL, "output stream");
    object = NULL;
    CHECK(keloAllocateNamedAttributes(&object) == 0 && object != NULL, "named attributes");
    CHECK(keloGetServiceDriver(&object) == 0 && object != NULL, "service driver");
    /* The second request must give the same pointer as the first, so callers share one service
       driver. */
    CHECK(keloGetServiceDriver(&again) == 0 && again == object, "one service driver");
    CHECK(keloAllocateSecurityBuffer(16, &buffer) == 0 && buffer != NULL, "buffer");
    /* Writes all 16 bytes that were asked for, so the buffer is used to its full size before it is
       freed. */
    memset(buffer, 'x', 16);
    CHECK(keloFreeSecurityBuffer(buffer) == 0, "freed");
    {
        /* The six calls run while this array is being initialised; the loop below only looks at
           their results. Each has a null pointer where an address is required and must answer with
           the same code. */
        const struct {
            int32_t result;
            const char* call;
        } nulls[] = {
            {keloAllocateInputStream(NULL), "keloAllocateInputStream"},
            {keloAllocateOutputStream(NULL), "keloAllocateOutputStream"},
            {keloAllocateNamedAttributes(NULL), "keloAllocateNamedAttributes"},
            {keloGetServiceDriver(NULL), "keloGetServiceDriver"},
            {keloAllocateSecurityBuffer(16, NULL), "keloAllocateSecurityBuffer"},
            {keloFreeSecurityBuffer(NULL), "keloFreeSecurityBuffer"},
        };
        size_t i;
        for (i = 0; i < sizeof nulls / sizeof nulls[0]; ++i)
            CHECK(nulls[i].result == CODE(0x86004E35), "%s 0x%x", nulls[i].call, nulls[i].result);
        /* One call is enough after all six refusals, since it leaves the slot empty. */
        dropLastException();
    }
}

/* With the address space limited, the security library has no buffer of 4 GiB. */
static void checkBufferRefused(void) {
    struct rlimit limit;
    long pages = 0;
    void* buffer = NULL;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm) {
        /* The first number in statm is the size of the process in pages. If it can't be read, 0 is
           used and the limit becomes 512 MiB in total. */
        if (fscanf(statm, "%ld", &pages) != 1) pages = 0;
        fclose(statm);
    }
    /* The limit is the present size plus 512 MiB. With 2000 pages of 4096 bytes that is 8192000 +
       536870912 = 545062912 bytes, far below the 4294967295 bytes requested next. The hard limit
       is lowered too, so an ordinary process cannot raise it again. */
    limit.rlim_cur = limit.rlim_max = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (rlim_t)512 * 1024 * 1024;
    CHECK(setrlimit(RLIMIT_AS, &limit) == 0, "setrlimit");
    CHECK(keloAllocateSecurityBuffer(0xFFFFFFFFu, &buffer) == CODE(0x86004E8C) && buffer == NULL, "refused");
    dropLastException();
}

/* The order matters: the first connect has to come before keloInitialize, the other groups run
   between initialising and uninitialising, and the limit on the address space comes last because
   it stays in force for the rest of the process. */
static int checks(void) {
    /* Points at itself so that it isn't NULL; the failing connect below must set it to NULL, and
       the check would not notice that if it started as NULL. */
    KeloObjectUnknown* connection = (KeloObjectUnknown*)&connection;
    int32_t result = keloConnectToCluster("", "app", NULL, NULL, NULL, &connection);
    CHECK(result == CODE(0x86004E88) && connection == NULL, "before keloInitialize 0x%x", result);
    dropLastException();
    CHECK(keloInitialize() == 0, "initialise");
    /* With the API initialised, the null URL is what gets refused, which the different code shows. */
    result = keloConnectToCluster(NULL, "app", NULL, NULL, NULL, &connection);
    CHECK(result == CODE(0x86004E35), "null URL 0x%x", result);
    dropLastException();
    checkErrors();
    checkIds();
    checkConstants();
    checkMessages();
    checkObjects();
    CHECK(keloUninitialize() == 0, "uninitialise");
    /* A further call when nothing is initialised any more is answered with 0 as well. */
    CHECK(keloUninitialize() == 0, "uninitialise at 0");
    checkBufferRefused();
    /* Printed whether or not checks failed, so this line shows that the run reached its end and
       the exit status tells how it went. */
    puts("entry points answered");
    return failures;
}

/* Each step that can fail has its own exit status, 1 to 3, so the parent can tell which one did.
   With the log flag alone, a false assertion returns 0. */
static int logOneReport(void) {
    if (keloInitialize() != 0) return 1;
    if (keloAssert(false, "d", "f.c", 12, KELO_ASSERT_LOG) != 0) return 2;
    if (keloUninitialize() != 0) return 3;
    puts("logged");
    return 0;
}

/* Any argument other than "log", or none, runs the checks. */
int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "log") == 0) return logOneReport();
    return checks();
}
