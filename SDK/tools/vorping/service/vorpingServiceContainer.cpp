/*
 * Carries out diagnostic tasks whose input says how large the answer is and how long the work
 * takes. A task is checked against the limits, spends its run time asleep or on the CPU, and is
 * answered with the process, host and elapsed time. While the time is spent, the service context
 * stored by onCreateService() is polled for an interrupt, which ends the task with an exception.
 * That context is the state shared between the calls and is guarded by contextLock_; until it is
 * set, no interrupt is seen.
 */
#include "vorpingServiceContainer.h"

#include "vorpingMessages.h"

#include <log4cxx/logger.h>

#include <chrono>
#include <climits>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How often a running task looks for an interrupt.
const std::chrono::milliseconds INTERRUPT_CHECK(10);

// A session without common data, or with an empty one.
const int32_t NO_COMMON_DATA = static_cast<int32_t>(0x86004E92);
// The cast gives the signed form of the code, as getInternalCode() is compared with it.
const int32_t EMPTY_COMMON_DATA = static_cast<int32_t>(0x86004E93);

log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("vorping.service");
    return instance;
}

// Asked once: each answer would otherwise cost a task a system call.
const std::string& hostName() {
    // A failed lookup is kept as well: the name then stays empty for the life of the process.
    static const std::string name = [] {
        char text[HOST_NAME_MAX + 1] = {};
        return gethostname(text, sizeof text - 1) == 0 ? std::string(text) : std::string();
    }();
    return name;
}

int32_t processId() {
    static const int32_t id = static_cast<int32_t>(getpid());
    return id;
}

// Never returns, so callers need no return after it. A value of -1 gives a text that starts
// "output size -1 is outside 0 to".
void refuse(const char* field, int32_t value, int32_t max) {
    std::ostringstream text;
    text << field << " " << value << " is outside 0 to " << max;
    throw kelo::FailureException(text.str().c_str(), vorpingServiceContainer::BAD_INPUT_CODE);
}

double microsecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

// The lock is needed because interrupted() copies the same pointer and may do so on another
// thread.
void vorpingServiceContainer::onCreateService(kelo::KeloSmartPtr<kelo::ServiceContext>& serviceContext) {
    std::lock_guard<std::mutex> guard(contextLock_);
    context_ = serviceContext;
}

void vorpingServiceContainer::onSessionEnter(kelo::KeloSmartPtr<kelo::SessionContext>& sessionContext) {
    vorpingCommonData common;
    try {
        // The values read are not used afterwards; reading them is the check that the session's
        // data is diagnostic common data.
        sessionContext->populateCommonData(common);
    } catch (const kelo::KeloException& e) {
        // A session without common data enters all the same.
        if (e.getInternalCode() == NO_COMMON_DATA || e.getInternalCode() == EMPTY_COMMON_DATA) return;
        // Any other failure goes on to the caller, so a session with data of another type is
        // refused.
        throw;
    }
    sessionContext->discardCommonData();
}

void vorpingServiceContainer::onInvoke(kelo::KeloSmartPtr<kelo::TaskContext>& taskContext) {
    // Taken before the input is read, so the reported processing time includes deserializing it.
    const Clock::time_point start = Clock::now();
    vorpingInputMessage input;
    taskContext->populateTaskInput(input);
    // Both limits are checked before any time is spent and before setSize() is given the value, so
    // a huge or negative size never reaches the output.
    if (input.getOutputSize() < 0 || input.getOutputSize() > MAX_OUTPUT_SIZE)
        refuse("output size", input.getOutputSize(), MAX_OUTPUT_SIZE);
    if (input.getRunTimeMs() < 0 || input.getRunTimeMs() > MAX_RUN_TIME_MS)
        refuse("run time", input.getRunTimeMs(), MAX_RUN_TIME_MS);

    spendRunTime(input.getRunTimeMs(), input.getConsumeCpu() == 1);

    vorpingOutputMessage output;
    output.setTaskId(input.getTaskId());
    output.setServicePid(processId());
    output.setComputeHost(hostName().c_str());
    output.setSize(input.getOutputSize());
    // Read after setSize(), so preparing the payload is counted, while handing over the output is
    // not.
    output.setProcessingTimeUs(microsecondsSince(start));
    taskContext->setTaskOutput(output);

    if (input.getLogTaskInfo()) {
        LOG4CXX_INFO(logger(), "session " << taskContext->getSessionId() << " task " << taskContext->getTaskId()
                                          << ": input " << input.getSize() << " bytes, output "
                                          << output.getSize() << " bytes, run time " << input.getRunTimeMs()
                                          << " ms, consumeCpu " << input.getConsumeCpu() << ", processing "
                                          << output.getProcessingTimeUs() << " us");
    }
}

// The end is fixed once, so late wake-ups do not add up. A run time of 25 ms is checked for an
// interrupt at about 0, 10 and 20 ms and ends at 25; with 0 the loop is not entered and no
// interrupt is looked for.
void vorpingServiceContainer::spendRunTime(int32_t runTimeMs, bool consumeCpu) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(runTimeMs);
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
        if (interrupted()) throw kelo::FailureException("Task interrupted", INTERRUPTED_CODE);
        const Clock::time_point nextCheck = std::min(end, now + INTERRUPT_CHECK);
        if (consumeCpu) {
            // Volatile, so the additions are really carried out and the wait costs CPU time.
            volatile uint64_t spin = 0;
            while (Clock::now() < nextCheck) spin = spin + 1;
        } else {
            std::this_thread::sleep_until(nextCheck);
        }
    }
}

bool vorpingServiceContainer::interrupted() {
    kelo::KeloSmartPtr<kelo::ServiceContext> context;
    {
        // Only the copy is made under the lock. The copied smart pointer is then used without
        // holding it, so onCreateService() is not blocked by the call into the context.
        std::lock_guard<std::mutex> guard(contextLock_);
        context = context_;
    }
    if (context.isNull()) return false;
    int data = 0;
    const int kind = context->getLastInterruptEvent(data);
    // Other kinds do not end a task, and the data that comes with the event is not looked at.
    return kind == 1 || kind == 2;
}
