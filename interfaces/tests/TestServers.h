/*
 * Turns received test calls into text lines that a test can wait for and compare. Each server's
 * complete() notes an error and then passes the call on to the generated base class, while the
 * typed methods report through the server's own Lines. Lines does the locking, so one thread may
 * add while another waits. EchoServer leaves the arguments alone unless the state is 0;
 * CounterServer reports the state and no arguments.
 */
#ifndef INTERFACES_TESTS_TESTSERVERS_H
#define INTERFACES_TESTS_TESTSERVERS_H

// Servers of the test interfaces. Each typed method checks the call's state
// before it touches an argument, as every server does, and writes one line
// of what it got; the end of reception is a line too.

#include "interfaces/tests/CallTestUtil.h"
#include "interfaces/tests/TestInterface.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace interfacetest {

// A log that only grows. Nothing removes lines, so the counts given to waitFor() are totals since
// construction.
class Lines {
public:
    explicit Lines(bool print) : print_(print) {}
    void add(const std::string& line) {
        std::lock_guard<std::mutex> guard(lock_);
        // Printed under the lock, so the order on standard output is the order in lines_.
        if (print_) std::printf("%s\n", line.c_str());
        lines_.push_back(line);
        changed_.notify_all();
    }
    // Returns a copy, because a reference would be read after the lock is released.
    std::vector<std::string> all() const {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }
    // True once at least count lines exist, false on timeout. With three lines stored, waitFor(3)
    // returns at once and waitFor(4) waits up to timeoutMs for one more.
    bool waitFor(size_t count, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> guard(lock_);
        // The predicate is checked before sleeping and after each wake-up, so lines added earlier
        // count and spurious wake-ups do no harm.
        return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return lines_.size() >= count; });
    }

private:
    bool print_;
    // Mutable because all() is const and still has to lock.
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// The quotes keep an empty text, printed as '', apart from a missing one, printed as null.
inline std::string textOf(const ACE_CString* text) { return text ? std::string("'") + text->c_str() + "'" : "null"; }

class EchoServer : public ITestEcho::CallCompletionImp {
public:
    explicit EchoServer(bool print = false) : lines(print) {}

    // The error line is written first and the base class gets the call last; nothing here uses the
    // call after that.
    void complete(int32_t error, tranzo::Call* call) override {
        if (error != 0) lines.add("end ITestEcho error=" + std::to_string(error));
        ITestEcho::CallCompletionImp::complete(error, call);
    }

    void say(const ACE_CString& text, int32_t number) override {
        if (!whole("say")) return;
        lines.add(std::string("say state=0 text=") + text.c_str() + " number=" + std::to_string(number));
    }
    void ping() override {
        if (!whole("ping")) return;
        lines.add("ping state=0");
    }
    void report(corvCDRMarshal::Owned<TestCallBack> callBack, corvCDRMarshal::Owned<ACE_CString> reason,
                corvCDRMarshal::Owned<IVorErrorInfo> errorInfo,
                corvCDRMarshal::Owned<ACE_Message_Block> data) override {
        if (!whole("report")) return;
        std::ostringstream line;
        // callBack is dereferenced without a check because its argument kind is Asserted and the
        // state is 0 here. A null data block is a legal value and is printed as null.
        line << "report state=0 callBack=" << callBack->first << "," << callBack->second
             << " reason=" << textOf(reason.get()) << " error="
             << (errorInfo ? std::to_string(errorInfo->getCode()) + "," + errorInfo->getName().c_str() : "null")
             << " data=" << (data ? bytesOf(data.get()) : "null");
        lines.add(line.str());
    }
    void measure(int16_t level, uint16_t reserved, uint32_t count, TestPoint& point,
                 corvCDRMarshal::Owned<uint32_t> sequence) override {
        if (!whole("measure")) return;
        std::ostringstream line;
        line << "measure state=0 level=" << level << " reserved=" << reserved << " count=" << count
             << " point=" << point.x << "," << point.label.c_str() << " sequence=" << *sequence;
        lines.add(line.str());
    }
    void hold(corvCDRMarshal::Owned<TestToken> first, corvCDRMarshal::Owned<TestToken> second,
              int32_t after) override {
        if (!whole("hold")) return;
        // The interface asserts the second token but not the first, so only the first is tested
        // for null.
        lines.add(std::string("hold state=0 first=") + (first ? first->text.c_str() : "null") +
                  " second=" + second->text.c_str() + " after=" + std::to_string(after));
    }

    Lines lines;

private:
    // A call that did not arrive whole is reported without its arguments.
    bool whole(const char* method) {
        // A call with state -4, for example, gives "say state=-4" and the caller returns before it
        // touches an argument.
        if (getState() == 0) return true;
        lines.add(std::string(method) + " state=" + std::to_string(getState()));
        return false;
    }
};

class CounterServer : public ITestCounter::CallCompletionImp {
public:
    explicit CounterServer(bool print = false) : lines(print) {}

    void complete(int32_t error, tranzo::Call* call) override {
        if (error != 0) lines.add("end ITestCounter error=" + std::to_string(error));
        ITestCounter::CallCompletionImp::complete(error, call);
    }
    // The amount is not printed, so no state check is needed before the line is written.
    void add(uint32_t amount) override { lines.add("add state=" + std::to_string(getState())); }
    void subtract(uint32_t amount) override { lines.add("subtract state=" + std::to_string(getState())); }
    void reset() override { lines.add("reset state=" + std::to_string(getState())); }

    Lines lines;
};

}  // namespace interfacetest

#endif
