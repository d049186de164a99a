// Tasks through the session manager's instance-manager connection object:
// enqueueTaskRequest -> EnqueueTask -> an instance manager that answers each
// task at once with a 1 KiB output -> EnqueueTaskResult -> the resource
// manager's onResult (a stand-in that takes the output), one task in flight
// per connection, on one connection and on four. Beside it, the bare
// exchange of the same calls and sizes: the typed ITepSession sender and an
// ITepSessionResp receiver on a plain accepted channel, without the
// connection object. The instance managers run in this process on a
// transport driver of their own, over loopback.
//
// Aims: the connection object adds less than 10 us per task and keeps at
// least 80% of the bare exchange's throughput. A benchmark, not a test: it
// prints figures and never fails on them.
#include "bench/BenchLogging.h"
#include "bench/BenchOptions.h"
#include "messaging/core/Channel.h"
#include "messaging/core/ChannelAcceptor.h"
#include "messaging/core/ChannelConnector.h"
#include "servers/ork/contracts/IARM.h"
#include "servers/ork/tests/QuietARM.h"
#include "messaging/core/IODriver.h"
#include "servers/ork/contracts/IOutput.h"
#include "interfaces/tepsession/ITepSession.h"
#include "interfaces/tepsession/ITepSessionResp.h"
#include "base/KeloI18n.h"
#include "servers/ork/sessions/OrkTask.h"
#include "messaging/calls/Stub.h"
#include "servers/ork/tepconn/TepConnectionObject.h"
#include "messaging/wire/VorActionsInfo.h"
#include "resource/XrmResource.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const USAGE =
    "usage: bench_tep_work [--quick] [-h]\n"
    "  Round trips of one task through the session manager's connection object to an\n"
    "  instance manager that answers at once with 1 KiB, on 1 and 4 connections,\n"
    "  beside the bare ITepSession/ITepSessionResp exchange; best of 3 rounds.\n"
    "  --quick         one round with a tenth of the tasks\n"
    "  -h, --help      this text\n"
    "environment:\n"
    "  BENCH_TASKS     tasks per connection and round (default 20000)\n";

using Clock = std::chrono::steady_clock;
// Both measurements send and answer with these sizes, so the payload does not account for a
// difference between them.
const size_t INPUT_BYTES = 64;
const size_t OUTPUT_BYTES = 1024;

// Counts the answers of one connection; the sender waits for each.
class Answers {
public:
    // Runs on a driver's callback thread while the sender sleeps in waitFor(). The count changes
    // under the lock, so a wake-up cannot slip in between the sender's test and its sleep.
    void arrived() {
        std::lock_guard<std::mutex> guard(lock_);
        ++count_;
        changed_.notify_all();
    }
    // The count is the total since reset(), not the answers still to come: the driver of task 3
    // waits for 3 and returns at once if that answer is already in. There is no time limit, so
    // every task sent must end in one arrived().
    void waitFor(uint64_t count) {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return count_ >= count; });
    }
    // For use between rounds, when no task is in flight: a late answer would be counted for the
    // next round.
    void reset() {
        std::lock_guard<std::mutex> guard(lock_);
        count_ = 0;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    uint64_t count_ = 0;
};

// An instance manager that answers every EnqueueTask at once.
class AnsweringInstanceManager : public tranzo::CompletionHandler {
public:
    // The order matters: the request handler and the answering client exist before connect(),
    // because a request can arrive on a driver thread as soon as the channel is up. The name is
    // what the Listener reads the connection's number from.
    AnsweringInstanceManager(const std::string& address, const std::string& name) {
        channel_ = new tranzo::Channel(name.c_str(), &io_);
        channel_->receive("ITepSession::EnqueueTask", this, 0);
        connector_ = new tranzo::ChannelConnector(&io_);
        proxy_ = new ITepSessionRespProxy(ITepSessionResp::InterfaceNameTable[0], channel_);
        answers_ = new ITepSessionRespClient(proxy_);
        const std::string url = "tranzo:TCPIPv4||" + address;
        // A connect that fails at once is recorded here as -1, so that waitConnected() ends
        // without waiting for a callback.
        if (connector_->connect(url.c_str(), channel_, this, 10000) != 0) setConnected(-1);
    }
    ~AnsweringInstanceManager() override {
        // Taken down from the user to the used: the client before its proxy, the channel last. The
        // pause gives callbacks already under way on the driver's threads time to finish before
        // the members go.
        answers_->destroy();
        proxy_->destroy();
        connector_->destroy();
        channel_->destroy();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Sleeps until the state leaves 1, then returns the connect code: 0 for a connection, anything
    // else for a failure.
    int waitConnected() {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return connected_ != 1; });
        return connected_;
    }

    // Runs on a driver thread and answers from there, without a queue or a thread of its own, so
    // the instance manager adds as little as it can to the round trip. The body belongs to this
    // method, and each way out releases it.
    void receive_CB(int32_t code, const char*, ACE_Message_Block* body, tranzo::Channel*) override {
        if (code != 0 || body == nullptr) {
            if (body) body->release();
            return;
        }
        // The body is released whether or not the read succeeds; from there on the code works from
        // what the call object holds. A request that cannot be read gets no answer.
        ITepSession::EnqueueTask_Call call;
        const bool read = call.unmarshal(body) == 0 && call.getStatus() == 0;
        body->release();
        if (!read) return;
        TaskOutputVector outputs;
        // One output for each input, under the input's task id. The answer also repeats the first
        // two arguments of the request, so the sender can match it.
        for (const TaskInput* input : *call.argument<2>()) {
            TaskOutputItem* output = new TaskOutputItem();
            output->taskId = input->taskId;
            output->runtime = "1 2 3";
            output->data = new ACE_Message_Block(OUTPUT_BYTES);
            // Moves the write pointer without writing: the block counts as 1024 bytes long,
            // whatever they contain. Without this its length would be 0 and the answer would carry
            // no payload.
            output->data->wr_ptr(OUTPUT_BYTES);
            outputs.push_back(output);
        }
        answers_->EnqueueTaskResult(&success_, call.argument<0>().get(), call.argument<1>(), &outputs, &decision_);
        // The items remain this method's after the call, which was given the vector's address, and
        // are deleted here.
        for (TaskOutputItem* output : outputs) delete output;
    }
    void accept_CB(int32_t, const char*, tranzo::Channel*) override {}
    void connect_CB(int32_t code, const char*, tranzo::Channel*) override { setConnected(code); }
    void send_CB(void*, int32_t, tranzo::Channel*) override {}
    // No references are counted: the owner's unique_ptr alone decides the lifetime, and a
    // release() by the messaging code deletes nothing.
    tranzo::CompletionHandler* reference() override { return this; }
    int release() override { return 1; }

private:
    void setConnected(int code) {
        std::lock_guard<std::mutex> guard(lock_);
        connected_ = code;
        changed_.notify_all();
    }

    tranzo::Channel* channel_ = nullptr;
    tranzo::ChannelConnector* connector_ = nullptr;
    ITepSessionRespProxy* proxy_ = nullptr;
    ITepSessionRespClient* answers_ = nullptr;
    // This and the decision below are built once and passed by address with each answer, which
    // keeps their construction out of the time per task.
    VorErrorInfo success_{0, "", "", "", {}};
    VorActionsInfo decision_{SI_KEEP_ALIVE, WORKLOAD_SUCCEED, METHOD_INVOKE, 0};
    std::mutex lock_;
    std::condition_variable changed_;
    int connected_ = 1;  // 1: not yet
    // Declared last on purpose of order: it is built before the constructor's body hands out its
    // address, and destroyed first, while the lock, the condition and the answer's parts that
    // callbacks use still exist.
    tranzo::IODriver io_{2, nullptr, nullptr, nullptr};
};

// The resource manager as the connection objects see it: a result is taken
// (its output released) and counted for its connection.
class CountingARM : public QuietARM {
public:
    // The counters get their final number here. Each holds a mutex, which cannot be moved, so the
    // vector cannot grow later.
    explicit CountingARM(size_t connections) : answers(connections) {}

    const ACE_CString& getApplicationName() override { return name_; }
    // Called for the result of a task on any connection; the object's address leads to the counter
    // its driver thread waits on. A failed result counts as an arrival too, otherwise that thread
    // would wait forever. at() throws for an object that was not entered in the map.
    int32_t onResult(int32_t code, const Ref<IVorTep>& tep, uint32_t, IOutput* output, VorActionsInfo*) override {
        if (code != 0) failures.fetch_add(1);
        if (ACE_Message_Block* message = output->getOutputMessage()) message->release();
        answers[connectionOf.at(tep.get())].arrived();
        return 0;
    }

    std::vector<Answers> answers;
    // Filled before the first task: read only afterwards.
    std::map<IVorTep*, size_t> connectionOf;
    // Atomic because results of several connections can come in on different driver threads at
    // once.
    std::atomic<uint64_t> failures{0};

private:
    ACE_CString name_{"bench"};
};

// The bare session manager's side of one connection: the typed sender and a
// receiver of the answers, on the accepted channel.
class BareReceiver : public ITepSessionResp::CallCompletionImp {
public:
    template <class T>
    using Owned = corvCDRMarshal::Owned<T>;

    // Keeps a reference, so the counter must outlive the receiver and stay at its address.
    explicit BareReceiver(Answers& answers) : answers_(answers) {}

    void EnqueueTaskResult(Owned<IVorErrorInfo>, Owned<ACE_CString>, uint32_t, Owned<TaskOutputVector> outputs,
                           Owned<VorActionsInfo>) override {
        // Taken as the session takes an output.
        if (outputs)
            for (TaskOutputItem* output : *outputs) {
                // The pointer is cleared after the release so that the item, destroyed later with
                // the vector, no longer refers to a block that is gone.
                if (output->data) output->data->release();
                output->data = nullptr;
            }
        // One arrival for each result call, not for each output: the sender puts one task in a
        // request. A result without outputs counts too, so the sender goes on.
        answers_.arrived();
    }
    // The instance manager here sends EnqueueTaskResult and nothing else, so this call and those
    // below have nothing to do.
    void Register(Owned<ACE_CString>, Owned<ACE_CString>, Owned<VorVersion>) override {}
    void DeregisterResult(Owned<IVorErrorInfo>) override {}
    void AllocateServiceResult(Owned<IVorErrorInfo>, Owned<ACE_CString>, Owned<ACE_CString>,
                               Owned<VorActionsInfo>) override {}
    void DeallocateServiceResult(Owned<IVorErrorInfo>, Owned<ACE_CString>) override {}
    void BindServiceResult(Owned<IVorErrorInfo>, Owned<ACE_CString>, uint32_t, Owned<VorActionsInfo>) override {}
    void UnbindServiceResult(Owned<IVorErrorInfo>, Owned<ACE_CString>, uint32_t, Owned<VorActionsInfo>) override {}
    void DequeueTaskResult(Owned<IVorErrorInfo>, Owned<ACE_CString>, uint32_t, Owned<TaskIdList>) override {}
    void KillTaskResult(Owned<IVorErrorInfo>, Owned<ACE_CString>, uint32_t, Owned<TaskIdList>) override {}
    void SuspendTaskResult(Owned<IVorErrorInfo>, Owned<ACE_CString>, uint32_t, Owned<TaskIdList>) override {}
    void GroupAllocateServiceResult(Owned<IVorErrorInfo>, Owned<AllocResultVector>, Owned<VorActionsInfo>) override {}
    void UpdateSessionResult(Owned<IVorErrorInfo>, Owned<ACE_CString>, uint32_t, Owned<uint32_t>) override {}
    void KeepAliveResult(uint32_t) override {}

private:
    Answers& answers_;
};

// Accepts the instance managers named "<prefix><n>" and hands each channel
// on with its number.
class Listener : public tranzo::CompletionHandler {
public:
    typedef std::function<void(size_t, tranzo::Channel*)> OnAccept;

    // Port 0 lets the system pick a free port, so runs side by side do not collide; the address is
    // therefore asked for after accept(). The handler is added first, so that no connection comes
    // in unseen.
    Listener(const char* prefix, OnAccept onAccept) : prefix_(prefix), onAccept_(std::move(onAccept)) {
        acceptor_ = new tranzo::ChannelAcceptor("tranzo:TCPIPv4||127.0.0.1:0", "bench", &io_);
        acceptor_->addHandler(this);
        acceptor_->accept(0);
        acceptor_->getConnectAddr(address_);
    }
    ~Listener() override {
        acceptor_->cancel();
        acceptor_->destroy();
    }
    std::string address() const { return address_.c_str(); }
    // An instance manager's waitConnected() covers its own end. The accepting end may still be
    // busy in accept_CB, so a round must wait here before it sends.
    void waitAccepted(size_t count) {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return accepted_ >= count; });
    }

    // Peers with another prefix are ignored. With the prefix "tep-", the peer "tep-3" is handed on
    // as number 3, whatever the order in which the connections come in.
    void accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override {
        if (code != 0 || channel == nullptr || peerName == nullptr ||
            std::strncmp(peerName, prefix_.c_str(), prefix_.size()) != 0)
            return;
        // Called before the count goes up and outside the lock: once waitAccepted() returns, each
        // counted channel has been bound, and the lock makes that work visible to the waiting
        // thread.
        onAccept_(std::stoul(peerName + prefix_.size()), channel);
        std::lock_guard<std::mutex> guard(lock_);
        ++accepted_;
        changed_.notify_all();
    }
    void connect_CB(int32_t, const char*, tranzo::Channel*) override {}
    void receive_CB(int32_t, const char*, ACE_Message_Block* body, tranzo::Channel*) override {
        if (body) body->release();
    }
    void send_CB(void*, int32_t, tranzo::Channel*) override {}
    tranzo::CompletionHandler* reference() override { return this; }
    int release() override { return 1; }

private:
    std::string prefix_;
    OnAccept onAccept_;
    std::mutex lock_;
    std::condition_variable changed_;
    size_t accepted_ = 0;
    ACE_CString address_;
    tranzo::ChannelAcceptor* acceptor_ = nullptr;
    // Last member, so destroyed first: its threads use the prefix, the function and the lock in
    // accept_CB.
    tranzo::IODriver io_{2, nullptr, nullptr, nullptr};
};

// The bare session manager's side of one connection: the typed sender and a
// receiver of the answers on the accepted channel.
struct BareSender {
    tranzo::Channel* channel = nullptr;
    ITepSessionProxy* proxy = nullptr;
    ITepSessionClient* client = nullptr;
    BareReceiver* receiver = nullptr;
    tranzo::Stub* stub = nullptr;

    void bind(tranzo::Channel* accepted, Answers& answers) {
        // A reference of its own, given back by the destroy() of the channel in unbind().
        channel = accepted->reference();
        proxy = new ITepSessionProxy(ITepSession::InterfaceNameTable[0], accepted);
        client = new ITepSessionClient(proxy);
        receiver = new BareReceiver(answers);
        // The other direction of the same channel: requests leave through the client, while
        // answers are matched with the registered prototypes and reach the receiver.
        stub = new tranzo::Stub(ITepSessionResp::InterfaceNameTable[0], accepted);
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        ITepSessionResp::registerPrototypes(prototypes);
        stub->bind(prototypes, receiver);
    }
    // The stub goes first, so that it is gone before the receiver it calls; the client goes before
    // the proxy it uses, and the channel last. The null tests let a sender that was never bound
    // pass.
    void unbind() {
        if (stub) stub->destroy();
        if (client) client->destroy();
        if (proxy) proxy->destroy();
        if (receiver) receiver->destroy();
        if (channel) channel->destroy();
    }
};

// A new block for each task. The second wr_ptr() call moves the write pointer past the 64 bytes
// just filled; without it the block would count as empty.
ACE_Message_Block* inputBlock() {
    ACE_Message_Block* block = new ACE_Message_Block(INPUT_BYTES);
    std::memset(block->wr_ptr(), 'i', INPUT_BYTES);
    block->wr_ptr(INPUT_BYTES);
    return block;
}

struct Figures {
    double tasksPerSecond = 0;
    double microsPerTask = 0;  // the round trip of one task on one connection
};

// Runs send(connection, task number) on every connection, one task in flight
// each, and waits for each answer before the next.
template <class Send>
Figures run(std::vector<Answers>& answers, int tasks, Send send) {
    // Task numbers start at 1 in each round, so the counts must start at 0.
    for (Answers& counter : answers) counter.reset();
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> drivers;
    // One thread for each connection. The connection number is captured by value because the loop
    // changes it; the rest is captured by reference and stays valid until the joins below.
    for (size_t connection = 0; connection < answers.size(); ++connection)
        drivers.emplace_back([&, connection] {
            for (int task = 1; task <= tasks; ++task) {
                send(connection, task);
                // The task number doubles as the count to wait for, which is what keeps a single
                // task in flight on the connection.
                answers[connection].waitFor(static_cast<uint64_t>(task));
            }
        });
    for (std::thread& driver : drivers) driver.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Figures figures;
    // Throughput adds up the connections, the time per task does not: 20000 tasks on each of 4
    // connections in 2 s give 40000 tasks/s, but 100 us per task.
    figures.tasksPerSecond = static_cast<double>(tasks) * static_cast<double>(answers.size()) / seconds;
    figures.microsPerTask = seconds * 1e6 / tasks;
    return figures;
}

// Picks the round with the highest throughput, the earliest one on a tie. The list must not be
// empty.
Figures best(const std::vector<Figures>& rounds) {
    Figures chosen = rounds.front();
    for (const Figures& round : rounds)
        if (round.tasksPerSecond > chosen.tasksPerSecond) chosen = round;
    return chosen;
}

// Through connection objects bound to their accepted channels as the
// connection manager binds them.
Figures objectRounds(size_t connections, int tasks, int rounds) {
    Ref<CountingARM> arm(new CountingARM(connections));
    const Ref<IXrmRes> slot(new XrmResource("localhost", 1.0f, "osA", "a1", "c1"));
    std::vector<Ref<IVorTep>> objects;
    for (size_t i = 0; i < connections; ++i) {
        objects.push_back(TepConnectionObject::create(Ref<IARM>(arm.get()), slot, ("tep-" + std::to_string(i)).c_str()));
        // Entered before the listener exists, so the map is complete before a driver thread can
        // look anything up.
        arm->connectionOf[objects.back().get()] = i;
    }
    std::vector<std::unique_ptr<AnsweringInstanceManager>> managers;
    // The accepted channels live on the listener's driver: it outlives them.
    Listener listener("tep-", [&](size_t index, tranzo::Channel* channel) {
        // Runs on a listener thread. It needs no lock, since the vector of objects is not changed
        // between here and the end of the rounds; the test drops a number outside it.
        if (index < objects.size()) objects[index]->init(channel);
    });
    for (size_t i = 0; i < connections; ++i) {
        managers.emplace_back(new AnsweringInstanceManager(listener.address(), "tep-" + std::to_string(i)));
        managers.back()->waitConnected();
    }
    listener.waitAccepted(connections);
    std::vector<Figures> figures;
    for (int round = 0; round < rounds; ++round) {
        // Every task object is made before the clock runs.
        std::vector<std::vector<Ref<ITask>>> made(connections);
        for (size_t connection = 0; connection < connections; ++connection)
            for (int task = 1; task <= tasks; ++task) {
                TaskSubmission submission;
                submission.input = inputBlock();
                // New tasks for each round, numbered from 1 as run() counts them, so task 1 is
                // element 0. They are held until the round is over, so letting go of them is not
                // timed either.
                Ref<ITask> one(new Task(&submission, Ref<ISSN>(), 0, 1));
                one->setId(static_cast<VorTaskId>(task));
                made[connection].push_back(one);
            }
        figures.push_back(run(arm->answers, tasks, [&](size_t connection, int task) {
            // The bare exchange sends the same number, connection + 1, as the second argument of
            // EnqueueTask.
            objects[connection]->enqueueTaskRequest(static_cast<uint32_t>(connection + 1),
                                                    made[connection][static_cast<size_t>(task - 1)]);
        }));
    }
    // Their channels end as the instance managers go: a clean-up, not a loss.
    for (Ref<IVorTep>& object : objects) static_cast<TepConnectionObject*>(object.get())->setCleanUp();
    // Cleared by hand while the listener still runs. Left to the end of the function, the listener
    // would go first, being declared last, and its driver with it.
    managers.clear();
    for (Ref<IVorTep>& object : objects) {
        // Takes out what an object still holds, so that those tasks are let go before the objects
        // are.
        std::vector<Ref<ITask>> left;
        object->dequeueTasks(left);
    }
    objects.clear();
    if (arm->failures.load() != 0)
        std::fprintf(stderr, "%llu failed results\n", static_cast<unsigned long long>(arm->failures.load()));
    return best(figures);
}

// The bare exchange of the same calls.
Figures bareRounds(size_t connections, int tasks, int rounds) {
    // Sized once and not changed after: each receiver keeps a reference to its element.
    std::vector<Answers> answers(connections);
    std::vector<BareSender> senders(connections);
    std::vector<std::unique_ptr<AnsweringInstanceManager>> managers;
    Listener listener("bare-", [&](size_t index, tranzo::Channel* channel) {
        if (index < senders.size()) senders[index].bind(channel, answers[index]);
    });
    for (size_t i = 0; i < connections; ++i) {
        managers.emplace_back(new AnsweringInstanceManager(listener.address(), "bare-" + std::to_string(i)));
        managers.back()->waitConnected();
    }
    listener.waitAccepted(connections);
    const ACE_CString serviceId("");
    std::vector<Figures> figures;
    for (int round = 0; round < rounds; ++round)
        figures.push_back(run(answers, tasks, [&](size_t connection, int task) {
            // The request is put together inside the timed loop, so the bare figure includes
            // making and deleting the vector, the item and its block.
            TaskInputVector inputs;
            TaskInput* input = new TaskInput();
            input->taskId = static_cast<uint32_t>(task);
            input->data = inputBlock();
            inputs.push_back(input);
            senders[connection].client->EnqueueTask(&serviceId, static_cast<uint32_t>(connection + 1), &inputs);
            for (TaskInput* item : inputs) delete item;
        }));
    // The far ends go first, then this side's senders, both while the listener's driver is still
    // there for the accepted channels.
    managers.clear();
    for (BareSender& sender : senders) sender.unbind();
    return best(figures);
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::quickRun(argc, argv, USAGE);
    bench::logToStandardError();
    KeloI18n::instance()->init(0, nullptr);
    // With the default, a quick run does 2000 tasks per connection in its single round instead of
    // 20000 in each of three.
    const int tasks = bench::environmentNumber("BENCH_TASKS", 20000) / (quick ? 10 : 1);
    const int rounds = quick ? 1 : 3;

    std::printf("task round trips with a %zu-byte input and a %zu-byte output, %d per connection, best of %d\n",
                INPUT_BYTES, OUTPUT_BYTES, tasks, rounds);
    std::printf("%-12s %11s %14s %14s %14s %14s\n", "connections", "", "object t/s", "bare t/s", "object us/t",
                "bare us/t");
    for (size_t connections : {size_t(1), size_t(4)}) {
        // Each of the two builds and takes down its own listener, channels and instance managers,
        // so neither measures with the other's connections open.
        const Figures object = objectRounds(connections, tasks, rounds);
        const Figures bare = bareRounds(connections, tasks, rounds);
        // On one connection, 50 us against 40 us per task is 20000 against 25000 tasks/s, printed
        // as 10.0 us added and 80% of the bare throughput.
        std::printf("%-12zu %11s %14.0f %14.0f %14.1f %14.1f   added %.1f us/task, %.0f%% of bare throughput\n",
                    connections, "", object.tasksPerSecond, bare.tasksPerSecond, object.microsPerTask,
                    bare.microsPerTask, object.microsPerTask - bare.microsPerTask,
                    100.0 * object.tasksPerSecond / bare.tasksPerSecond);
    }
    return 0;
}
