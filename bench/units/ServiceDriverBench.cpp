// The service driver seen from the instance manager's end: the sample
// service (kelo_sample_service, another process) is sent Invoke requests on
// one loopback connection, as the instance manager sends them, one at a time.
// Figures: the round trip of a 64-byte invoke to a container that does
// nothing (median and 99th percentile), and the rate at which 1 MiB and
// 64 MiB inputs are echoed back by the sample's container; beside each, the
// same exchange as a raw loopback ping-pong of plain sockets in this run.
// The driver hands the input (a part of the received body) and the output
// to the contexts and the answer by reference; what the echo costs above
// the raw exchange is the receive's copy into the body, the container's own
// reading and writing, and the answer's encoding. The same invokes also go through the instance manager's own end
// of the protocol (tep::InetSiHandler: registration, slicing, time-outs,
// timing text and the task's output): 64 B and 1 MiB round trips and the
// 64 MiB rate. A benchmark, not a test: it prints figures and never fails on them.
#include "bench/BenchLogging.h"
#include "bench/BenchOptions.h"
#include "testing/ChildProcess.h"
#include "servers/tep/daemon/service/InetSiHandler.h"
#include "bench/calls/RawLoopback.h"
#include "testing/SampleServiceInput.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiRequests.h"
#include "interfaces/instance/SiResponses.h"
#include "interfaces/instance/SiSocket.h"
#include "servers/tep/daemon/settings/TaskProperty.h"
#include "base/VorException.h"

#include <ace/Message_Block.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const USAGE =
    "usage: bench_service_driver [--quick] [-h]\n"
    "  Invoke round trips (64 B, container doing nothing) and 1 MiB / 64 MiB echoes\n"
    "  through the sample service, beside raw loopback ping-pongs, and the same\n"
    "  invokes through the instance manager's endpoint; best of 3 rounds.\n"
    "  --quick         one round with a tenth of the exchanges\n"
    "  -h, --help      this text\n";

using Clock = std::chrono::steady_clock;

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Percentiles {
    double median = -1;
    double p99 = -1;
};

Percentiles percentiles(std::vector<double> samples) {
    Percentiles out;
    if (samples.empty()) return out;
    std::sort(samples.begin(), samples.end());
    out.median = samples[samples.size() / 2];
    out.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    return out;
}

// The sample service connected to this process's end of the protocol.
class Service {
public:
    Service(const char* mode, bool& ok) {
        int port = 0;
        const int listener = bench::listenLoopback(port);
        if (listener < 0) return;
        std::vector<std::string> argv{KELO_SAMPLE_SERVICE};
        if (*mode) argv.push_back(mode);
        process_.reset(new testing_util::ChildProcess(argv, {{"__TEP_LISTENPORT_", std::to_string(port)}}, "",
                                                      "/dev/null"));
        socket_ = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        if (socket_ < 0) return;
        bench::noDelay(socket_);
        si::CdrHeader header;
        ACE_Message_Block* body = nullptr;
        if (si::readMessage(socket_, ahead_, header, body) != si::ReadResult::OK) return;
        body->release();
        ok = header.getOpCode() == si::OP_REGISTER;
    }
    ~Service() {
        if (socket_ >= 0) {
            si::BasicServiceRequest deregister(0);
            si::CdrHeader header(1, si::OP_DEREGISTER);
            si::sendMessage(socket_, deregister.marshal(header));
            ::close(socket_);
        }
        if (process_) process_->wait(30000);
    }

    // One invoke answered; the answer's output length, or -1.
    long invoke(ACE_Message_Block* input, uint32_t task) {
        si::InvokeServiceRequest request(1, task, input, 0);
        si::CdrHeader header(1, si::OP_INVOKE);
        if (!si::sendMessage(socket_, request.marshal(header))) return -1;
        si::CdrHeader answerHeader;
        ACE_Message_Block* body = nullptr;
        if (si::readMessage(socket_, ahead_, answerHeader, body) != si::ReadResult::OK) return -1;
        si::InvokeServiceResponse answer;
        const bool read = answer.unmarshal(body->rd_ptr(), body->length());
        body->release();
        if (!read || answer.getError()) return -1;
        return answer.getOutput() ? static_cast<long>(answer.getOutput()->total_length()) : 0;
    }

private:
    std::unique_ptr<testing_util::ChildProcess> process_;
    int socket_ = -1;
    si::ReadAhead ahead_;
};

// The sample service behind the instance manager's endpoint.
class ManagedService {
public:
    ManagedService(const char* mode, bool& ok) : property_("bench", 1) {
        property_.init("bench", "1.0", "", "LINUX");
        property_.setServiceName("bench");
        try {
            const uint16_t port = handler_.init();
            std::vector<std::string> argv{KELO_SAMPLE_SERVICE};
            if (*mode) argv.push_back(mode);
            process_.reset(new testing_util::ChildProcess(argv, {{"__TEP_LISTENPORT_", std::to_string(port)}}, "",
                                                          "/dev/null"));
            for (int attempt = 0; attempt < 30 && !ok; ++attempt) {
                try {
                    ok = handler_.registerSi(property_, 30) == 0;
                } catch (VorException* e) {
                    delete e->getErrorInfo();
                    delete e;
                }
            }
        } catch (VorException* e) {
            delete e->getErrorInfo();
            delete e;
        }
    }
    ~ManagedService() {
        handler_.close();
        if (process_) process_->wait(30000);
    }

    // One invoke answered; the output's length, or -1.
    long invoke(ACE_Message_Block* input, uint32_t task) {
        TaskInput* request = new TaskInput;
        request->taskId = task;
        request->data = input->duplicate();
        tep::TaskProperty property(1, request);
        try {
            if (handler_.invoke(property_, nullptr, property, 0) != 0) return -1;
        } catch (VorException* e) {
            delete e->getErrorInfo();
            delete e;
            return -1;
        }
        const ACE_Message_Block* output = property.getResult().data;
        return output ? static_cast<long>(output->total_length()) : 0;
    }

private:
    tep::ServiceProperty property_;
    tep::InetSiHandler handler_;
    std::unique_ptr<testing_util::ChildProcess> process_;
};

// A raw ping-pong peer in this process: echoes size-byte messages.
class RawEcho {
public:
    explicit RawEcho(size_t size) : size_(size) {
        if (!bench::rawPair(client_, server_)) return;
        server_thread_ = std::thread([this] {
            bench::RawSocketStream stream(server_);
            std::vector<char> buffer(size_);
            while (stream.readAll(buffer.data(), size_) && stream.writeAll(buffer.data(), size_)) {
            }
        });
        stream_.reset(new bench::RawSocketStream(client_));
        buffer_.resize(size_);
    }
    ~RawEcho() {
        stream_.reset();
        if (server_thread_.joinable()) server_thread_.join();
    }
    bool exchange() { return stream_->writeAll(buffer_.data(), size_) && stream_->readAll(buffer_.data(), size_); }

private:
    size_t size_;
    int client_ = -1, server_ = -1;
    std::thread server_thread_;
    std::unique_ptr<bench::RawSocketStream> stream_;
    std::vector<char> buffer_;
};

ACE_Message_Block* blockOf(const std::string& octets) {
    ACE_Message_Block* block = new ACE_Message_Block(octets.size());
    block->copy(octets.data(), octets.size());
    return block;
}

Percentiles invokeTrips(int count) {
    bool ok = false;
    Service service("--noop", ok);
    if (!ok) return Percentiles();
    ACE_Message_Block* input = blockOf(std::string(64, 'x'));
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        if (service.invoke(input, static_cast<uint32_t>(i)) < 0) break;
        if (i >= count / 10) samples.push_back(micros(Clock::now() - start));
    }
    input->release();
    return percentiles(samples);
}

// Round trips through the instance manager's endpoint: the 64 B no-op or
// the echo of size octets by the sample's container.
Percentiles managedTrips(size_t size, int count) {
    bool ok = false;
    ManagedService service(size == 0 ? "--noop" : "", ok);
    if (!ok) return Percentiles();
    ACE_Message_Block* input = blockOf(size == 0 ? std::string(64, 'x')
                                                 : testing_util::sampleServiceInput("", std::string(size - 64, 'e')));
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        if (service.invoke(input, static_cast<uint32_t>(i)) < 0) break;
        if (i >= count / 10) samples.push_back(micros(Clock::now() - start));
    }
    input->release();
    return percentiles(samples);
}

double managedEchoRate(size_t size, int count) {
    bool ok = false;
    ManagedService service("", ok);
    if (!ok) return -1;
    const std::string octets = testing_util::sampleServiceInput("", std::string(size - 64, 'e'));
    ACE_Message_Block* input = blockOf(octets);
    if (service.invoke(input, 0) != static_cast<long>(octets.size())) return -1;
    const Clock::time_point start = Clock::now();
    for (int i = 1; i <= count; ++i)
        if (service.invoke(input, static_cast<uint32_t>(i)) != static_cast<long>(octets.size())) return -1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    input->release();
    return static_cast<double>(octets.size()) * count / seconds / (1 << 20);
}

Percentiles rawTrips(int count) {
    RawEcho echo(64);
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        if (!echo.exchange()) break;
        if (i >= count / 10) samples.push_back(micros(Clock::now() - start));
    }
    return percentiles(samples);
}

// MiB per second echoed (counted one way), or -1.
double echoRate(size_t size, int count) {
    bool ok = false;
    Service service("", ok);
    if (!ok) return -1;
    const std::string octets = testing_util::sampleServiceInput("", std::string(size - 64, 'e'));
    ACE_Message_Block* input = blockOf(octets);
    if (service.invoke(input, 0) != static_cast<long>(octets.size())) return -1;
    const Clock::time_point start = Clock::now();
    for (int i = 1; i <= count; ++i)
        if (service.invoke(input, static_cast<uint32_t>(i)) != static_cast<long>(octets.size())) return -1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    input->release();
    return static_cast<double>(octets.size()) * count / seconds / (1 << 20);
}

double rawEchoRate(size_t size, int count) {
    RawEcho echo(size);
    if (!echo.exchange()) return -1;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i)
        if (!echo.exchange()) return -1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return static_cast<double>(size) * count / seconds / (1 << 20);
}

void keepBest(Percentiles& best, const Percentiles& round) {
    if (round.median > 0 && (best.median < 0 || round.median < best.median)) best = round;
}

void keepBest(double& best, double round) {
    if (round > best) best = round;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::quickRun(argc, argv, USAGE);
    bench::logToStandardError();
    const int rounds = quick ? 1 : 3;
    const int trips = quick ? 2000 : 20000;
    const int smallEchoes = quick ? 30 : 300;
    const int largeEchoes = quick ? 2 : 10;
    Percentiles invoke, raw, managed, managedMib;
    double mib = -1, rawMib = -1, large = -1, rawLarge = -1, managedLarge = -1;
    for (int round = 0; round < rounds; ++round) {
        keepBest(invoke, invokeTrips(trips));
        keepBest(raw, rawTrips(trips));
        keepBest(mib, echoRate(1u << 20, smallEchoes));
        keepBest(rawMib, rawEchoRate(1u << 20, smallEchoes));
        keepBest(large, echoRate(64u << 20, largeEchoes));
        keepBest(rawLarge, rawEchoRate(64u << 20, largeEchoes));
        keepBest(managed, managedTrips(0, trips));
        keepBest(managedMib, managedTrips(1u << 20, smallEchoes));
        keepBest(managedLarge, managedEchoRate(64u << 20, largeEchoes));
    }
    std::printf("%-52s %10s %10s\n", "", "median", "p99");
    std::printf("%-52s %10.1f %10.1f\n", "invoke round trip 64 B, no-op container (us)", invoke.median, invoke.p99);
    std::printf("%-52s %10.1f %10.1f\n", "raw loopback ping-pong 64 B (us)", raw.median, raw.p99);
    std::printf("%-52s %10.1f\n", "invoke echo 1 MiB, sample container (MiB/s)", mib);
    std::printf("%-52s %10.1f\n", "raw loopback echo 1 MiB (MiB/s)", rawMib);
    std::printf("%-52s %10.1f\n", "invoke echo 64 MiB, sample container (MiB/s)", large);
    std::printf("%-52s %10.1f\n", "raw loopback echo 64 MiB (MiB/s)", rawLarge);
    std::printf("%-52s %10.1f %10.1f\n", "manager endpoint invoke 64 B, no-op (us)", managed.median, managed.p99);
    std::printf("%-52s %10.1f %10.1f\n", "manager endpoint invoke echo 1 MiB (us)", managedMib.median,
                managedMib.p99);
    std::printf("%-52s %10.1f\n", "manager endpoint invoke echo 64 MiB (MiB/s)", managedLarge);
    return 0;
}
