/* A user's C program over VorpingAPI.h: each scenario named by the first
 * argument checks what a caller sees and prints "FAIL: ..." lines for what
 * is wrong; the exit status is the number of failures (0: all good). Runs
 * that need a stack read KELO_HOME, VP_USER and VP_PASSWORD. */
#include "SDK/tools/vorping/api/VorpingAPI.h"

#include <math.h>
#include <regex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* CHECK adds to this count and main returns it, so a scenario needs no result of its own. */
static int failures = 0;

/* A failed check is counted and printed, but the scenario goes on, so code after a CHECK must
   still cope with the bad value. The condition is evaluated once, and the arguments after it, a
   printf format first, only on failure. The flush gets the line into a redirected output even if
   the process hangs or crashes later. The do/while form makes the macro one statement, which also
   fits an if without braces. */
#define CHECK(condition, ...)                                  \
    do {                                                       \
        if (!(condition)) {                                    \
            ++failures;                                        \
            printf("FAIL: line %d: %s: ", __LINE__, #condition); \
            printf(__VA_ARGS__);                               \
            printf("\n");                                      \
            fflush(stdout);                                    \
        }                                                      \
    } while (0)

/* These texts are compared with strcmp, so each character counts, including the two spaces before
   the quoted number. This one and kNoResultText are printf formats that must be filled in before
   they are compared. */
static const char* const kMemoryText =
    "Vorping failed to run because it will consume more memory than the  \"%ld\" byte(s) that are currently "
    "allotted. Decrease the values you specified and try again.";
static const char* const kOverflowText =
    "The combination of parameter values resulted in a buffer overflow. Choose smaller values before running Vorping "
    "again.";
static const char* const kNullText = "Internal Error: A required argument was null.";
static const char* const kNoResultText =
    "No result available for metric (%d). Either the metric is not yet calculated or the metric is not valid for the "
    "test specified.";

/* One buffer serves memoryText and the kNoResultText checks. The next fill overwrites the last
   text, so compare a text before another is built. */
static char expected[1024];

/* The number is what is left of the budget, not its full size: with 999 of 1000 bytes taken, the
   expected text holds 1. */
static const char* memoryText(long budget) {
    snprintf(expected, sizeof expected, kMemoryText, budget);
    return expected;
}

/* Consumes the record; true when it has the code and text. */
static int isError(vp_Error_Info* error, int32_t code, const char* message) {
    /* The null test comes first, so a call that wrongly succeeded counts as a mismatch and is not
       dereferenced. */
    int same = error != NULL && error->code == code && strcmp(error->message, message) == 0;
    if (!same) {
        printf("  got: %s%d \"%s\"\n", error == NULL ? "null record " : "", error != NULL ? error->code : 0,
               error != NULL ? error->message : "");
    }
    /* The record goes only after its code and message have been compared and printed. Callers must
       not touch the pointer they passed in afterwards. */
    vp_freeErrorInfo(&error);
    return same;
}

static int succeeded(vp_Error_Info* error) {
    if (error != NULL) printf("  error: %d \"%s\"\n", error->code, error->message);
    vp_freeErrorInfo(&error);
    return error == NULL;
}

/* The record is zeroed first, so fields not set here, such as appName, testType and
   commonDataSize, are null or 0 until a scenario changes them in its own copy. The user name and
   password point into the environment: they are null when the variable is unset, and nobody frees
   them. */
static vp_Workload_Params params(int32_t tasks, int32_t inputSize, int32_t outputSize, int32_t runTime) {
    vp_Workload_Params p;
    memset(&p, 0, sizeof p);
    p.userName = getenv("VP_USER");
    p.password = getenv("VP_PASSWORD");
    p.sessionTypeName = "UnrecoverableNoHistoricalData";
    p.inputSize = inputSize;
    p.outputSize = outputSize;
    p.runTime = runTime;
    p.numberOfTasks = tasks;
    p.efficiencyScale = 1;
    return p;
}

static int create(vp_Workload_Params p) {
    /* The start value of -1 is what the caller gets if the call writes no id. The checks on ids in
       runs would then show it. */
    int32_t id = -1;
    CHECK(succeeded(vp_createWorkLoad(&p, &id)), "create");
    return id;
}

/* The monotonic clock does not jump when the system time is set, so the deadlines built on it
   hold. For example, 5 s and 500000000 ns give 5.5. */
static double seconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + now.tv_nsec * 1e-9;
}

/* Waits until the workload's metrics are computed (its end time is set). */
static int waitForEnd(int32_t id, double limitSeconds) {
    double until = seconds() + limitSeconds;
    while (seconds() < until) {
        vp_Workload_Metrics m;
        vp_Error_Info* error = vp_getMetrics(&id, &m);
        /* An error ends the wait at once, as a failed run would not get metrics by waiting longer.
           The caller sees the same 0 as for a time-out, and the printed line tells the two apart. */
        if (error != NULL) {
            printf("  metrics of %d: %d \"%s\"\n", id, error->code, error->message);
            vp_freeErrorInfo(&error);
            return 0;
        }
        /* -1.0 marks a figure that is not computed yet. The average round trip is set in runs of
           test type 0 and of test type 2, so this one test serves both. */
        int done = m.averageRoundTrip != -1.0;
        /* Each successful query fills a new record with its own time strings, so it is freed in
           each round of the poll, before the result is acted on. */
        vp_freeWorkloadMetrics(m);
        if (done) return 1;
        usleep(50000);
    }
    return 0;
}

/* REG_NOSUB asks for a plain yes or no, which is why regexec gets no match array. The pattern has
   to be a valid extended expression, since it is compiled without a check. */
static int matches(const char* text, const char* pattern) {
    regex_t re;
    regcomp(&re, pattern, REG_EXTENDED | REG_NOSUB);
    int found = regexec(&re, text, 0, NULL, 0) == 0;
    regfree(&re);
    return found;
}

/* Anchored at both ends, so the empty time of a workload that has not started does not match. A
   match has 26 characters: 19 up to the seconds, the dot and six digits. That fixed width is what
   lets startedAfter order times with strcmp. */
static const char* const kTimePattern = "^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6}$";

/* Looks for NaN and infinity, as a division by zero would give. The -1.0 of a figure that is not
   available is finite and passes. The list is kept by hand, so a new figure in the record has to
   be added here to be covered. */
static int finiteMetrics(const vp_Workload_Metrics* m) {
    const double all[] = {m->cpuEfficiency, m->minLatency, m->maxLatency, m->averageLatency, m->minRoundTrip,
                          m->maxRoundTrip, m->averageRoundTrip, m->submissionRate, m->averageProcessingTime,
                          m->elapsedTime};
    for (size_t i = 0; i < sizeof all / sizeof all[0]; ++i)
        if (!isfinite(all[i])) return 0;
    return 1;
}

/* The creation table without a stack: every refusal, then workloads that
 * pass and fail at connect. */
static void noStack(void) {
    CHECK(succeeded(vp_initialize(2, 2000000000)), "initialize");
    /* A null text stands for the budget message, which the loop formats. "over budget" asks for 4
       * (300000000 + 300000000) = 2400000000 bytes against 2000000000. "negative run time" has 3
       tasks of that size, 1800000000 bytes, so it passes the budget and must be refused for its
       run time. */
    struct {
        const char* name;
        int32_t inputSize, outputSize, tasks, runTime, commonData;
        const char* text;
    } cases[] = {
        {"over budget", 300000000, 300000000, 4, 0, 0, NULL},
        {"negative input", -5, 0, 1, 0, 0, kOverflowText},
        {"negative tasks", 1, 1, -1, 0, 0, kOverflowText},
        {"input too large", 300000001, 0, 1, 0, 0, "Specify a size of input that is less than 300000000 bytes."},
        {"too many tasks", 1, 0, 1000001, 0, 0,
         "Specify a smaller number of tasks. The current number of tasks is more than 1000000 bytes."},
        {"output too large", 0, 300000001, 1, 0, 0, "Specify a size of output that is less than 300000000 bytes."},
        {"negative common data", 0, 0, 1, 0, -1, kOverflowText},
        {"common data too large", 0, 0, 1, 0, 300000001,
         "Specify a common data size that is less than 300000000 bytes."},
        {"negative run time", 300000000, 300000000, 3, -1, 0, "Specify a runtime value of 0 or more."},
        {"run time too long", 1, 1, 1, 86400001, 0, "Specify a runtime value that is less than 86400000 milliseconds."},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        vp_Workload_Params p = params(cases[i].tasks, cases[i].inputSize, cases[i].outputSize, cases[i].runTime);
        p.commonDataSize = cases[i].commonData;
        /* A value no call would hand out, so the check below can tell that a refused call left the
           caller's id alone. */
        int32_t id = -7;
        const char* text = cases[i].text != NULL ? cases[i].text : memoryText(2000000000);
        CHECK(isError(vp_createWorkLoad(&p, &id), 1, text), "%s", cases[i].name);
        CHECK(id == -7, "%s: id written as %d", cases[i].name, id);
    }

    /* Past the budget (1.8e9 of 2e9 bytes, also after the refused run
     * time above) and validation: refused at connect with the client API's
     * error, the reservation given back each time; ids 1, 2, 3. */
    const int32_t runTimes[] = {86400000, 0, 0};
    /* Each call needs 1800000000 of 2000000000 bytes, so a reservation kept from the call before
       would bring the budget message instead of a connect error. The first run time, 86400000, is
       the largest one allowed; the table above refuses 86400001. */
    for (int i = 0; i < 3; ++i) {
        vp_Workload_Params p = params(3, 300000000, 300000000, runTimes[i]);
        int32_t id = -7;
        vp_Error_Info* error = vp_createWorkLoad(&p, &id);
        CHECK(error != NULL && strstr(error->message, "consume more memory") == NULL && error->message[0] != '\0',
              "connect failure %d: %s", i, error != NULL ? error->message : "null");
        vp_freeErrorInfo(&error);
        /* Unlike the refusals in the table, a failure at connect does write an id. That the first
           one is 1 also shows that the refused calls used up no ids. */
        CHECK(id == i + 1, "id %d for call %d", id, i);
    }

    /* Unknown ids, null arguments, the free functions on nothing. */
    int32_t unknown = 42;
    /* Releasing an id that is not registered is no error, however often it is done, while the
       queries on the same id below must fail. */
    CHECK(vp_releaseWorkload(&unknown) == NULL, "release 42");
    CHECK(vp_releaseWorkload(&unknown) == NULL, "release 42 again");
    vp_Progress progress;
    CHECK(isError(vp_getProgress(&unknown, &progress), 1,
                  "Internal Error: An invalid workload ID was communicated: \"42\"."),
          "progress 42");
    vp_Task_Result* results = NULL;
    int32_t count = 0;
    vp_Session_Info* info = NULL;
    vp_Workload_Metrics metrics;
    CHECK(isError(vp_getProgress(NULL, &progress), 1, kNullText), "null id");
    /* The id variable is the output here. The later checks that expect "42" in the text also rely
       on this refused call leaving it unchanged. */
    CHECK(isError(vp_createWorkLoad(NULL, &unknown), 1, kNullText), "null params");
    vp_Workload_Params p = params(1, 1, 1, 0);
    CHECK(isError(vp_createWorkLoad(&p, NULL), 1, kNullText), "null id out");
    /* Id 42 is not registered either, so the expected text also fixes the order of the tests: null
       arguments are found before the id is looked up. */
    CHECK(isError(vp_getNextTaskResult(&unknown, 1, NULL, &count), 1, kNullText), "null array");
    CHECK(isError(vp_getNextTaskResult(&unknown, 1, &results, NULL), 1, kNullText), "null count");
    CHECK(isError(vp_getMetrics(&unknown, NULL), 1, kNullText), "null metrics");
    CHECK(isError(vp_getAssociatedMetricsResults(&unknown, 0, NULL), 1, kNullText), "null result");
    CHECK(isError(vp_getSessionInfo(&unknown, NULL), 1, kNullText), "null info");
    CHECK(isError(vp_getSessionInfo(&unknown, &info), 1,
                  "Internal Error: An invalid workload ID was communicated: \"42\"."),
          "info 42");
    CHECK(isError(vp_getMetrics(&unknown, &metrics), 1,
                  "Internal Error: An invalid workload ID was communicated: \"42\"."),
          "metrics 42");
    vp_Error_Info* noError = NULL;
    /* The free functions have to accept both a pointer to null and a null pointer, so that callers
       can clean up without asking whether there was an output. */
    vp_freeErrorInfo(&noError);
    vp_freeErrorInfo(NULL);
    vp_freeTaskResults(&results);
    vp_freeTaskResults(NULL);
    vp_freeSessionInfo(&info);
    vp_freeSessionInfo(NULL);
    memset(&metrics, 0, sizeof metrics);
    /* Heap copies, because the free function releases these strings and a literal could not be
       freed. */
    metrics.startTime = strdup("a");
    metrics.endTime = strdup("b");
    char* start = metrics.startTime;
    vp_freeWorkloadMetrics(metrics);
    /* The record is passed by value, so the call cannot clear the caller's fields. After the free
       the caller still holds the old addresses and must not read through them. */
    CHECK(metrics.startTime == start, "the caller's record is left as it was");
    CHECK(succeeded(vp_uninitialize()), "uninitialize");
}

static void beforeInitialize(void) {
    vp_Workload_Params p = params(1, 1, 1, 0);
    int32_t id = 0;
    /* Without vp_initialize the budget is 0, so even this request of 2 bytes gets the memory
       message, with 0 as the number. */
    CHECK(isError(vp_createWorkLoad(&p, &id), 1, memoryText(0)), "no budget yet");
}

static void noThreads(void) {
    /* The thread count is refused before anything starts, so this scenario has no vp_uninitialize
       to match. */
    CHECK(isError(vp_initialize(0, 1000), 1, "Internal Error: There is an invalid number of threads: \"0\"."),
          "0 threads");
}

/* With a budget of 1000: 999 bytes leave 1, which no workload may take. */
static void budget(void) {
    CHECK(succeeded(vp_initialize(2, 1000)), "initialize");
    int32_t first = create(params(1, 999, 0, 0));
    vp_Workload_Params p = params(1, 1, 0, 0);
    int32_t id = 0;
    /* A request has to be smaller than what is left, not equal to it: 1 byte asked with 1 byte
       left is refused. This is tried before the wait, while the first workload is still
       registered. */
    CHECK(isError(vp_createWorkLoad(&p, &id), 1, memoryText(1)), "1 byte left");
    CHECK(waitForEnd(first, 120), "first ends");
    CHECK(succeeded(vp_releaseWorkload(&first)), "release");
    CHECK(succeeded(vp_uninitialize()), "uninitialize");
}

/* Expects a finished run of test type 0 with 5 tasks. It takes the results out of the run, so it
   can be called only once for an id. */
static void checkSubmissionRun(int32_t id) {
    vp_Progress progress;
    CHECK(succeeded(vp_getProgress(&id, &progress)), "progress");
    CHECK(progress.numberOfTasks == 5 && progress.submitted == 5 && progress.completed == 5, "progress %d/%d/%d",
          progress.numberOfTasks, progress.submitted, progress.completed);

    /* Indexed by task id, which runs from 1 to 5; slot 0 stays unused. A second result for the
       same task fails the check below. */
    int seen[6] = {0};
    /* Five results fetched at most two at a time come as 2, 2 and 1. The fourth call finds nothing
       left and must still succeed, with a count of 0. */
    const int32_t batches[] = {2, 2, 1, 0};
    for (int b = 0; b < 4; ++b) {
        vp_Task_Result* results = NULL;
        int32_t count = -1;
        CHECK(succeeded(vp_getNextTaskResult(&id, 2, &results, &count)), "batch %d", b);
        CHECK(count == batches[b], "batch %d has %d", b, count);
        for (int32_t i = 0; results != NULL && i < count; ++i) {
            int task = atoi(results[i].taskId);
            CHECK(task >= 1 && task <= 5 && !seen[task], "task %s", results[i].taskId);
            /* CHECK does not leave the loop, so the range is tested again before the id is used as
               an index. */
            if (task >= 1 && task <= 5) seen[task] = 1;
            CHECK(results[i].roundTrip >= 0 && results[i].taskLatency == -1.0, "task %d: %f %f", task,
                  results[i].roundTrip, results[i].taskLatency);
            CHECK(results[i].computeHost != NULL && results[i].computeHost[0] != '\0', "host");
        }
        /* The array holds one entry more than the count, with null fields as its end mark. An
           empty batch therefore still gives an array, which has to be freed. */
        CHECK(results != NULL && results[count].taskId == NULL && results[count].computeHost == NULL,
              "terminator of batch %d", b);
        vp_freeTaskResults(&results);
    }
    vp_Task_Result* none = NULL;
    int32_t count = -1;
    CHECK(succeeded(vp_getNextTaskResult(&id, -3, &none, &count)), "negative maximum");
    CHECK(count == 0 && none != NULL && none[0].taskId == NULL, "negative maximum gives only the terminator");
    vp_freeTaskResults(&none);

    vp_Workload_Metrics m;
    CHECK(succeeded(vp_getMetrics(&id, &m)), "metrics");
    CHECK(m.minLatency == -1.0 && m.maxLatency == -1.0 && m.averageLatency == -1.0, "latency metrics");
    CHECK(m.minRoundTrip <= m.averageRoundTrip && m.averageRoundTrip <= m.maxRoundTrip, "%f %f %f", m.minRoundTrip,
          m.averageRoundTrip, m.maxRoundTrip);
    CHECK(m.minRoundTrip >= 0 && m.elapsedTime > 0 && m.averageProcessingTime >= 0, "figures");
    CHECK(finiteMetrics(&m), "finite");
    CHECK(matches(m.startTime, kTimePattern) && matches(m.endTime, kTimePattern), "times \"%s\" \"%s\"", m.startTime,
          m.endTime);
    /* Metrics 2 and 3 are the smallest and largest round trip, hence the index metric - 2. The
       exact comparison is meant: the metric must be the very figure of the task that is handed
       back. The batches above have already taken the results, yet these two tasks must still be
       available. */
    const double extremes[] = {m.minRoundTrip, m.maxRoundTrip};
    for (int metric = 2; metric <= 3; ++metric) {
        vp_Task_Result* kept = NULL;
        CHECK(succeeded(vp_getAssociatedMetricsResults(&id, metric, &kept)), "metric %d", metric);
        CHECK(kept != NULL && kept[0].roundTrip == extremes[metric - 2] && kept[1].taskId == NULL,
              "metric %d task", metric);
        vp_freeTaskResults(&kept);
    }
    vp_freeWorkloadMetrics(m);
    vp_Task_Result* kept = NULL;
    /* Metric 0 is a valid number but belongs to latency, which this run does not measure, so it
       gets the "no result" text. 4 and -1 lie outside 0 to 3 and get a different one. */
    snprintf(expected, sizeof expected, kNoResultText, 0);
    CHECK(isError(vp_getAssociatedMetricsResults(&id, 0, &kept), 1, expected), "metric 0");
    CHECK(isError(vp_getAssociatedMetricsResults(&id, 4, &kept), 1, "Metric (4) is not a valid metric."), "metric 4");
    CHECK(isError(vp_getAssociatedMetricsResults(&id, -1, &kept), 1, "Metric (-1) is not a valid metric."),
          "metric -1");
    CHECK(kept == NULL, "no output on failure");
    vp_Session_Info* info = NULL;
    CHECK(succeeded(vp_getSessionInfo(&id, &info)), "session info");
    CHECK(info != NULL && info->sessionId != NULL && info->sessionId[0] != '\0', "session id");
    vp_freeSessionInfo(&info);
    CHECK(info == NULL, "freed");
}

/* The counterpart for test type 2 with 3 tasks: here each task has a latency and its round trip is
   -1.0, the reverse of checkSubmissionRun. */
static void checkLatencyRun(int32_t id) {
    vp_Task_Result* results = NULL;
    int32_t count = 0;
    /* Asking for more than there are, 10 against 3, gives what there is and no error. */
    CHECK(succeeded(vp_getNextTaskResult(&id, 10, &results, &count)), "results");
    CHECK(count == 3, "count %d", count);
    for (int32_t i = 0; i < count; ++i) {
        CHECK(atoi(results[i].taskId) == i + 1, "one task in flight: task %s at %d", results[i].taskId, i);
        /* A latency may be below zero, but not by more than the processing time. With a processing
           time of 5, a latency of -2 passes and one of -6 fails. */
        CHECK(results[i].roundTrip == -1.0 && results[i].taskLatency >= -results[i].processingTime, "task %d", i);
    }
    vp_freeTaskResults(&results);
    vp_Workload_Metrics m;
    CHECK(succeeded(vp_getMetrics(&id, &m)), "metrics");
    CHECK(m.cpuEfficiency == -1.0 && m.submissionRate == -1.0, "%f %f", m.cpuEfficiency, m.submissionRate);
    CHECK(m.minLatency <= m.averageLatency && m.averageLatency <= m.maxLatency, "latencies");
    /* The run's round-trip figures are filled in even though the single tasks show -1.0. */
    CHECK(m.minRoundTrip <= m.maxRoundTrip && m.minRoundTrip >= 0, "round trips");
    const double extremes[] = {m.minLatency, m.maxLatency};
    for (int metric = 0; metric <= 1; ++metric) {
        vp_Task_Result* kept = NULL;
        CHECK(succeeded(vp_getAssociatedMetricsResults(&id, metric, &kept)), "metric %d", metric);
        CHECK(kept != NULL && kept[0].taskLatency == extremes[metric] && kept[0].roundTrip == -1.0, "metric %d",
              metric);
        vp_freeTaskResults(&kept);
    }
    vp_freeWorkloadMetrics(m);
    vp_Task_Result* kept = NULL;
    /* The task behind the smallest round trip is not offered in a latency run, although the metric
       itself has a value. */
    snprintf(expected, sizeof expected, kNoResultText, 2);
    CHECK(isError(vp_getAssociatedMetricsResults(&id, 2, &kept), 1, expected), "metric 2");
}

/* The runs of test types 0 and 2, an application that does not exist in
 * between, and a second initialisation that keeps the workers running. */
static void runs(void) {
    CHECK(succeeded(vp_initialize(2, 2000000000)), "initialize");
    /* The second call asks for one thread and a budget of 0. Were that budget taken over, the
       workloads below would be refused, so their ids also show that the first settings stay in
       force. The uninitialize that follows undoes only one of the two calls. */
    CHECK(succeeded(vp_initialize(1, 0)), "initialize again");
    CHECK(succeeded(vp_uninitialize()), "first uninitialize");

    int32_t submission = create(params(5, 64, 128, 0));
    vp_Workload_Params missing = params(1, 1, 1, 0);
    /* This workload fails but still takes an id, so the three ids below must be 1, 2 and 3. */
    missing.appName = "noSuchApplication";
    int32_t missingId = 0;
    vp_Error_Info* error = vp_createWorkLoad(&missing, &missingId);
    CHECK(error != NULL && error->code != 0, "an application that does not exist");
    vp_freeErrorInfo(&error);
    vp_Workload_Params latencyParams = params(3, 64, 128, 0);
    latencyParams.testType = 2;
    latencyParams.sessionTypeId = 3;
    int32_t latency = create(latencyParams);
    CHECK(submission == 1 && missingId == 2 && latency == 3, "ids %d %d %d", submission, missingId, latency);

    CHECK(waitForEnd(submission, 120) && waitForEnd(latency, 120), "both runs end");
    checkSubmissionRun(submission);
    checkLatencyRun(latency);
    CHECK(succeeded(vp_releaseWorkload(&submission)), "release");
    CHECK(succeeded(vp_releaseWorkload(&latency)), "release");
    vp_Progress progress;
    CHECK(isError(vp_getProgress(&latency, &progress), 1,
                  "Internal Error: An invalid workload ID was communicated: \"3\"."),
          "released");
    CHECK(succeeded(vp_uninitialize()), "last uninitialize");
}

/* True when the workload started no earlier than the first of the other two ended, since either
   end frees a worker. With ends at second 05 and second 06, a start at 05 or later passes. */
static int startedAfter(int32_t later, int32_t a, int32_t b) {
    vp_Workload_Metrics ml, ma, mb;
    if (!succeeded(vp_getMetrics(&later, &ml)) || !succeeded(vp_getMetrics(&a, &ma)) ||
        !succeeded(vp_getMetrics(&b, &mb)))
        return 0;
    /* Fixed-width local times compare as texts. */
    const char* firstEnd = strcmp(ma.endTime, mb.endTime) < 0 ? ma.endTime : mb.endTime;
    int after = strcmp(ml.startTime, firstEnd) >= 0;
    if (!after) printf("  %s starts before %s\n", ml.startTime, firstEnd);
    vp_freeWorkloadMetrics(ml);
    vp_freeWorkloadMetrics(ma);
    vp_freeWorkloadMetrics(mb);
    return after;
}

/* Two workers, two long workloads and two queued behind them. */
static void queue(void) {
    CHECK(succeeded(vp_initialize(2, 2000000000)), "initialize");
    /* These two keep both workers busy for 5000 ms each, which leaves time to query the third
       workload while it is still queued. */
    int32_t a = create(params(1, 1, 1, 5000));
    int32_t b = create(params(1, 1, 1, 5000));
    int32_t c = create(params(1, 1, 1, 1000));
    int32_t d = create(params(1, 1, 1, 1000));
    vp_Workload_Metrics m;
    CHECK(succeeded(vp_getMetrics(&c, &m)), "metrics of a queued workload");
    CHECK(m.cpuEfficiency == -1.0 && m.minLatency == -1.0 && m.maxLatency == -1.0 && m.averageLatency == -1.0 &&
              m.minRoundTrip == -1.0 && m.maxRoundTrip == -1.0 && m.averageRoundTrip == -1.0 &&
              m.submissionRate == -1.0 && m.averageProcessingTime == -1.0,
          "not computed");
    CHECK(m.elapsedTime == 0 && strcmp(m.startTime, "") == 0 && strcmp(m.endTime, "") == 0, "not started");
    vp_freeWorkloadMetrics(m);
    /* Returns only once the queued ones ran too. */
    CHECK(succeeded(vp_uninitialize()), "uninitialize");
    /* The queries come after the last uninitialize on purpose: registered workloads must still
       answer until they are released. */
    const int32_t all[] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        vp_Progress progress;
        int32_t id = all[i];
        CHECK(succeeded(vp_getProgress(&id, &progress)) && progress.completed == 1, "workload %d ran", id);
        /* The metrics should be there already, so the limit leaves room for only a few polls. */
        CHECK(waitForEnd(id, 0.1), "workload %d has its metrics", id);
    }
    CHECK(startedAfter(c, a, b) && startedAfter(d, a, b), "the queued ones wait for a free worker");
    for (int i = 0; i < 4; ++i) {
        int32_t id = all[i];
        CHECK(succeeded(vp_releaseWorkload(&id)), "release");
    }
}

/* A workload left registered past the last uninitialize: its results stay,
 * and the process still ends cleanly. */
static void exitAfterUninitialize(void) {
    CHECK(succeeded(vp_initialize(1, 2000000000)), "initialize");
    int32_t id = create(params(1, 64, 64, 0));
    CHECK(waitForEnd(id, 120), "run ends");
    CHECK(succeeded(vp_uninitialize()), "uninitialize");
    vp_Workload_Metrics m;
    CHECK(succeeded(vp_getMetrics(&id, &m)), "metrics after uninitialize");
    CHECK(m.averageRoundTrip >= 0 && finiteMetrics(&m), "figures kept");
    vp_freeWorkloadMetrics(m);
    /* The ExitAfterTheLastUninitialize test waits for this text and from then on allows only a
       short time for the process to end. It has to be flushed, because output to a file is
       buffered and would otherwise appear only at exit. */
    printf("returning from main\n");
    fflush(stdout);
}

/* A run whose tasks fail: every query gives the same stored error. */
static void failure(void) {
    CHECK(succeeded(vp_initialize(1, 2000000000)), "initialize");
    /* 20 tasks of 2000 ms leave plenty of work open after the first result, so the test has time
       to kill the service in the middle of the run. */
    vp_Workload_Params p = params(20, 1, 1, 2000);
    p.sessionTypeName = getenv("VP_SESSION_TYPE");
    int32_t id = create(p);
    double until = seconds() + 240;
    int announced = 0;
    vp_Error_Info* stored = NULL;
    while (stored == NULL && seconds() < until) {
        vp_Progress progress;
        stored = vp_getProgress(&id, &progress);
        /* The progress record is read only when the query gave no error. The text is printed once,
           as the signal on which the test starts killing. */
        if (stored == NULL && progress.completed >= 1 && !announced) {
            printf("first result\n");
            fflush(stdout);
            announced = 1;
        }
        /* If the run finishes without an error there is nothing more to wait for; the check below
           then reports the missing error without using up the 240 s. */
        if (stored == NULL && progress.completed == progress.numberOfTasks) break;
        usleep(50000);
    }
    /* Code 1 goes with the refusals for arguments, ids and budget in the other scenarios. A failed
       task must bring a different code. */
    CHECK(stored != NULL && stored->code != 0 && stored->code != 1 && stored->message[0] != '\0', "stored error");
    if (stored != NULL) {
        printf("stored error %d: %s\n", stored->code, stored->message);
        vp_Workload_Metrics m;
        vp_Task_Result* results = NULL;
        int32_t count = 0;
        /* isError frees the record of each query while the stored one is read again, so each query
           has to return a record of its own. The stored one is freed after the last comparison. */
        CHECK(isError(vp_getMetrics(&id, &m), stored->code, stored->message), "metrics");
        CHECK(isError(vp_getNextTaskResult(&id, 5, &results, &count), stored->code, stored->message), "results");
        CHECK(results == NULL, "no output");
    }
    vp_freeErrorInfo(&stored);
    CHECK(succeeded(vp_releaseWorkload(&id)), "release");
    CHECK(succeeded(vp_uninitialize()), "uninitialize");
}

int main(int argc, char** argv) {
    const char* scenario = argc > 1 ? argv[1] : "";
    if (strcmp(scenario, "no-stack") == 0) noStack();
    else if (strcmp(scenario, "before-initialize") == 0) beforeInitialize();
    else if (strcmp(scenario, "no-threads") == 0) noThreads();
    else if (strcmp(scenario, "budget") == 0) budget();
    else if (strcmp(scenario, "runs") == 0) runs();
    else if (strcmp(scenario, "queue") == 0) queue();
    else if (strcmp(scenario, "exit-after-uninitialize") == 0) exitAfterUninitialize();
    else if (strcmp(scenario, "failure") == 0) failure();
    else {
        printf("unknown scenario \"%s\"\n", scenario);
        /* An unknown name must not look like a pass, so it gets a status other than 0. */
        return 100;
    }
    printf("%d failure(s)\n", failures);
    return failures;
}
