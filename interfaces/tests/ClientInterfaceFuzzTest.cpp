// A malformed peer message never crashes a process, on any method of the
// client and instance-manager interfaces: a valid body of every method is
// mutated at random (bounded, fixed seeds) and delivered to the stub of its
// receiver as the channel delivers it; every call must be read and
// dispatched, or refused, cleanly, and a typed method that learns its call
// is not whole must not look inside its arguments. Run under a memory
// checker to see reads past the body and leaks.
#include "interfaces/tests/CallFuzz.h"
#include "messaging/core/Channel.h"
#include "interfaces/client/ReceiverNames.h"
#include "interfaces/tests/Recorders.h"
#include "messaging/calls/Stub.h"

#include <gtest/gtest.h>
#include <log4cxx/logger.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace clientiftest;
using interfacetest::bodyBlock;
using interfacetest::bodyOf;

// With 66 bodies this comes to 198000 mutated deliveries, so the run time grows with this number
// and with each added method.
const int MUTATIONS_PER_BODY = 3000;

// One valid call in the form needed to deliver it again: the name of its receiver, its method and
// its bytes. It holds no pointer to the arguments it was made from.
struct Sample {
    std::string receiver;
    std::string method;
    std::string body;
};

// Marshals the arguments into a fresh call and copies the body out before the call is destroyed,
// so the arguments are needed only while this runs. A failed marshal is reported with the method's
// name, but the sample is still returned.
template <class Call, class... A>
Sample sample(const std::string& receiver, const A&... arguments) {
    Call call;
    call.marshal(arguments...);
    EXPECT_TRUE(call.isMarshalled()) << Call::methodName;
    return Sample{receiver, Call::methodName, bodyOf(call)};
}

// The receivers on one channel, each under the name its interface gives it.
class Receivers {
public:
    // Binds one recorder for each of the eight interfaces. The names used here are the keys for
    // deliver and linesOf, so samples() has to use the same ones. The channel and the maps are
    // declared further down but exist already, as all members are initialized before this body
    // runs.
    Receivers() {
        add<IVorAPI2ORKConnectionManager>(IVorAPI2ORKConnectionManager::InterfaceNameTable[0],
                                          new ConnectionManagerRecorder());
        add<IVorORK2APIConnectionManager>(IVorORK2APIConnectionManager::InterfaceNameTable[0],
                                          new ConnectionManagerAnswerRecorder());
        add<IVorAPI2ORKConnection>(connection, new ConnectionRecorder());
        add<IVorORK2APIConnection>("client-connection", new ConnectionAnswerRecorder());
        add<IVorAPI2ORKSession>(session, new SessionRecorder());
        add<IVorORK2APISession>("client-session", new SessionAnswerRecorder());
        add<ITepSession>(ITepSession::InterfaceNameTable[0], new TepSessionRecorder());
        add<ITepSessionResp>(ITepSessionResp::InterfaceNameTable[0], new TepAnswerRecorder());
    }
    // Stubs first, since they pass calls on to the recorders, and the channel last.
    ~Receivers() {
        for (auto& entry : stubs) entry.second->destroy();
        for (auto& entry : receivers) entry.second.first->destroy();
        channel->destroy();
    }

    // Builds the type text as receiver, two colons and method, and passes the block's ownership to
    // the stub. The offset moves the body away from an aligned address. An unknown receiver makes
    // at() throw, where operator[] would quietly add a null stub.
    void deliver(const std::string& receiver, const std::string& method, const std::string& body, size_t offset) {
        const std::string type = receiver + "::" + method;
        stubs.at(receiver)->receive_CB(0, type.c_str(), bodyBlock(body, offset).release(), channel);
    }
    // Gives everything recorded since the start and not just the last delivery; a caller that
    // wants the newest line has to take the last one.
    std::vector<std::string> linesOf(const std::string& receiver) const {
        return receivers.at(receiver).second->all();
    }
    // Taken from the map, so the names come sorted and not in the order of binding.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& entry : receivers) all.push_back(entry.first);
        return all;
    }

    // Session receivers are named by UUID texts.
    const std::string connection = corvCDRMarshal::newReceiverName().c_str();
    const std::string session = corvCDRMarshal::newReceiverName().c_str();

private:
    // X supplies the prototypes from which the stub knows the interface's methods; the recorder
    // runs them. Recorder is a template parameter because the entry needs its lines member as well
    // as its base class.
    template <class X, class Recorder>
    void add(const std::string& name, Recorder* recorder) {
        tranzo::Stub* stub = new tranzo::Stub(name.c_str(), channel);
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        X::registerPrototypes(prototypes);
        // A failed bind is reported but does not stop here, so the stub and the recorder still get
        // into the maps and are destroyed.
        EXPECT_EQ(0, stub->bind(prototypes, recorder)) << name;
        stubs[name] = stub;
        receivers[name] = {recorder, &recorder->lines};
    }

    tranzo::Channel* channel = new tranzo::Channel("me", nullptr);
    std::map<std::string, tranzo::Stub*> stubs;
    // The second pointer leads into the recorder named by the first, so it is valid only until
    // that recorder is destroyed.
    std::map<std::string, std::pair<corvCDRMarshal::Receiver*, interfacetest::Lines*>> receivers;
};

// Makes one valid body for each method. The arguments are filled in, with lists that have entries
// and errors that carry data, so that mutations also reach the lengths and counts of nested parts.
std::vector<Sample> samples(const Receivers& to) {
    const ACE_CString text("some text"), empty;
    // The size_t makes the argument a capacity. 8 bytes are reserved and 5 are used, so only the 5
    // written bytes are the content.
    ACE_Message_Block data(size_t(8));
    data.copy("bytes", 5);
    VorErrorInfo error(static_cast<int32_t>(0x89000002), "f.cpp:3", "detail", "name", vor::ArgList{"x", "yy"});
    error.setData(&data);
    error.setMessage("message");
    const VorVersion version(4, 0, 1, "info");
    const VorActionsInfo actions(SI_BLOCK_HOST, WORKLOAD_RETRY, METHOD_SESSION_ENTER, 7);
    const uint32_t sequence = 9;

    AttributeList attributes;
    // Names and values are matched by position, so both lists must have the same length.
    attributes.names = {attributeNames::submissionUser, attributeNames::priorityTask};
    attributes.values = {"ann", "true"};
    SessionRequest request;
    request.name = "s";
    request.type = "t";
    request.sendAsap = true;
    // This block is a member of the request and gets its room here, 4 bytes, before 2 are copied
    // in.
    request.commonData.size(4);
    request.commonData.copy("cd", 2);
    request.attributes = attributes;
    TaskSubmission submission;
    // duplicate() gives a new block that shares the bytes and raises their reference count. Each
    // holder gets its own, so releasing one does not free the bytes under the others or under
    // data.
    submission.input = data.duplicate();
    submission.attributes = attributes;
    TaskOutput output;
    output.taskId = 3;
    output.failed = true;
    output.output = data.duplicate();
    output.attributes = attributes;
    SessionUpdate update;
    update.commonData = data.duplicate();
    update.attributes = attributes;
    SessionUpdateResult updated;
    updated.error = new VorErrorInfo(-5, "u.cpp:1", "", "n", {});
    updated.attributes = attributes;
    SessionArray sessions;
    sessions.ids = {1, 2};
    sessions.texts = {"a", "b"};
    TaskIdList ids;
    ids.assign({4, 5, 6});

    // These vectors hold plain pointers and do not free their elements; the loops at the end of
    // this function do.
    TaskInputVector inputs;
    inputs.push_back(new TaskInput());
    inputs[0]->taskId = 1;
    inputs[0]->data = data.duplicate();
    TaskOutputVector outputs;
    outputs.push_back(new TaskOutputItem());
    outputs[0]->taskId = 2;
    outputs[0]->runtime = "rt";
    outputs[0]->data = data.duplicate();
    outputs[0]->error = new VorErrorInfo(-6, "o.cpp:1", "", "o", {"z"});
    AllocResultVector allocations;
    allocations.push_back(new AllocResult());
    allocations[0]->serviceName = new ACE_CString("svc");
    allocations[0]->serviceId = new ACE_CString("id");
    allocations[0]->info = new ACE_CString("info");
    const TextTriple triple{"a", "b", "c"};
    TextList texts;
    texts.push_back(new ACE_CString("one"));
    TextPairVector pairs;
    pairs.push_back(new TextPair{"p", "1"});

    typedef IVorAPI2ORKConnectionManager CM;
    typedef IVorORK2APIConnectionManager CMA;
    typedef IVorAPI2ORKConnection C;
    typedef IVorORK2APIConnection CA;
    typedef IVorAPI2ORKSession S;
    typedef IVorORK2APISession SA;
    typedef ITepSession T;
    typedef ITepSessionResp TA;
    // These texts must equal the names under which the constructor of Receivers bound its
    // recorders. The two UUID names are therefore read from the object and not made anew.
    const std::string cm = CM::InterfaceNameTable[0], cma = CMA::InterfaceNameTable[0], c = to.connection,
                      ca = "client-connection", s = to.session, sa = "client-session", t = T::InterfaceNameTable[0],
                      ta = TA::InterfaceNameTable[0];
    // A new method needs an entry here and a higher count in the test. An entry's position also
    // sets its random seed, so adding one in the middle changes the mutations of all that follow;
    // adding at the end leaves the others as they were.
    std::vector<Sample> all = {
        sample<CM::connect_Call>(cm, &text, &data, &text, &data, &version),
        sample<CM::reconnect_Call>(cm, &text, &data),
        sample<CMA::connectionEstablished_Call>(cma, &text, text),
        sample<CMA::connectionFailed_Call>(cma, &text, &error),
        sample<C::init_Call>(c, text),
        sample<C::createSession_Call>(c, &text, &request),
        sample<C::getSessions_Call>(c),
        sample<C::attachSession_Call>(c, &text, 7u, attributes),
        sample<C::close_Call>(c),
        sample<CA::initFinished_Call>(ca),
        sample<CA::sessionCreated_Call>(ca, &text, 7u, text, attributes),
        sample<CA::createSessionFailed_Call>(ca, &text, &error),
        sample<CA::sessionAttached_Call>(ca, &text, text),
        sample<CA::attachSessionFailed_Call>(ca, &text, &error),
        sample<CA::getSessionsResult_Call>(ca, &sessions),
        sample<CA::getSessionsFailed_Call>(ca, &error),
        sample<CA::suspend_Call>(ca),
        sample<CA::resume_Call>(ca),
        sample<CA::closeReturn_Call>(ca),
        sample<S::init_Call>(s, text),
        sample<S::submitTask_Call>(s, &text, &submission),
        sample<S::askTaskResults_Call>(s, &text, 3u),
        sample<S::confirmTaskResults_Call>(s, &ids),
        sample<S::signalEndOfInput_Call>(s),
        sample<S::getAttributes_Call>(s),
        sample<S::close_Call>(s, 1),
        sample<S::update_Call>(s, &text, &update),
        sample<SA::initFinished_Call>(sa),
        sample<SA::taskSubmitted_Call>(sa, &text, 3u),
        sample<SA::submitTaskFailed_Call>(sa, &text, &error),
        sample<SA::taskPersisted_Call>(sa, &text, 3u),
        sample<SA::returnTaskResult_Call>(sa, &text, 2u, 1u, &output),
        sample<SA::askTaskResultsFailed_Call>(sa, &text, &error),
        sample<SA::askTaskResultsNotReady_Call>(sa, &text),
        sample<SA::taskResult_Call>(sa, &output),
        sample<SA::terminate_Call>(sa, &text, &error),
        sample<SA::returnAttributes_Call>(sa, attributes),
        sample<SA::suspend_Call>(sa),
        sample<SA::resume_Call>(sa),
        sample<SA::closeReturn_Call>(sa),
        sample<SA::updateResult_Call>(sa, &text, &updated),
        sample<T::Deregister_Call>(t, int16_t(0)),
        sample<T::AllocateService_Call>(t, &text, &empty, &text, &text),
        sample<T::DeallocateService_Call>(t, &text),
        sample<T::BindService_Call>(t, &text, 7u, &data),
        sample<T::UnbindService_Call>(t, &text, 7u),
        sample<T::EnqueueTask_Call>(t, &text, 7u, &inputs),
        sample<T::DequeueTask_Call>(t, &text, 7u, uint16_t(1)),
        sample<T::KillTask_Call>(t, &text, 7u, 30u),
        sample<T::SuspendTask_Call>(t, &text, 7u, 30u),
        sample<T::NotifyService_Call>(t, &text, 7u, &text),
        sample<T::setLogLevel_Call>(t, &text, 5),
        sample<T::GroupAllocateService_Call>(t, &triple, &texts, &pairs),
        sample<T::UpdateSession_Call>(t, &text, 7u, &data, &sequence),
        sample<TA::Register_Call>(ta, &text, &text, &version),
        sample<TA::DeregisterResult_Call>(ta, &error),
        sample<TA::AllocateServiceResult_Call>(ta, &error, &text, &text, &actions),
        sample<TA::DeallocateServiceResult_Call>(ta, &error, &text),
        sample<TA::BindServiceResult_Call>(ta, &error, &text, 7u, &actions),
        sample<TA::UnbindServiceResult_Call>(ta, &error, &text, 7u, &actions),
        sample<TA::EnqueueTaskResult_Call>(ta, &error, &text, 7u, &outputs, &actions),
        sample<TA::DequeueTaskResult_Call>(ta, &error, &text, 7u, &ids),
        sample<TA::KillTaskResult_Call>(ta, &error, &text, 7u, &ids),
        sample<TA::SuspendTaskResult_Call>(ta, &error, &text, 7u, &ids),
        sample<TA::GroupAllocateServiceResult_Call>(ta, &error, &allocations, &actions),
        sample<TA::UpdateSessionResult_Call>(ta, &error, &text, 7u, &sequence),
    };
    // Freed only now because the samples already hold their own copies of the bytes.
    for (TaskInput* input : inputs) delete input;
    for (TaskOutputItem* item : outputs) delete item;
    for (AllocResult* allocation : allocations) delete allocation;
    for (ACE_CString* each : texts) delete each;
    for (TextPair* pair : pairs) delete pair;
    return all;
}

// For each body, a delivery of the unchanged bytes proves that the sample is valid before its
// mutated copies follow. Without that, a broken sample would be refused every time and the
// mutations would test little.
TEST(ClientInterfaceFuzzTest, MutatedBodiesOfEveryMethodAreReadOrRefusedWithoutCrash) {
    // The stubs' refusals and the readers' complaints are expected here by the thousand.
    log4cxx::LoggerPtr stubLogger = log4cxx::Logger::getLogger("tranzo.Stub");
    log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    // Kept so that both levels can be put back. A logger without a level of its own gives null
    // here, and setting null again lets it inherit as before.
    const log4cxx::LevelPtr previousStub = stubLogger->getLevel(), previousRoot = root->getLevel();
    stubLogger->setLevel(log4cxx::Level::getOff());
    root->setLevel(log4cxx::Level::getOff());

    Receivers receivers;
    const std::vector<Sample> all = samples(receivers);
    // Stops at once if a method was added or dropped without this count being changed.
    ASSERT_EQ(66u, all.size());
    for (size_t s = 0; s < all.size(); ++s) {
        const Sample& sample = all[s];
        // The body as sent arrives whole.
        receivers.deliver(sample.receiver, sample.method, sample.body, 0);
        // Fetched again for each sample, because receivers serve several methods and their lists
        // keep growing. The last line is the one from the delivery just made.
        const std::vector<std::string> lines = receivers.linesOf(sample.receiver);
        ASSERT_FALSE(lines.empty()) << sample.method;
        // The line has to begin with this method's name and state 0, so a call run as another
        // method fails too.
        EXPECT_EQ(0u, lines.back().find(sample.method + " state=0")) << lines.back();

        // Each sample has its own seed, 31000 for the first and 31065 for the last, so what
        // happens to one body does not depend on how many numbers the earlier ones used.
        std::mt19937 random(static_cast<uint32_t>(31000 + s));
        for (int i = 0; i < MUTATIONS_PER_BODY; ++i)
            receivers.deliver(sample.receiver, sample.method, interfacetest::mutate(sample.body, random), random() % 8);
    }
    // Some mutations leave a call whole, many do not: both kinds reached every receiver.
    for (const std::string& name : receivers.names()) {
        // Sorts the receiver's lines by whether they show state 0. If one kind were missing, the
        // mutations would be too weak or too harsh to reach both ways through its methods.
        size_t whole = 0, partial = 0;
        for (const std::string& line : receivers.linesOf(name))
            (line.find(" state=0") != std::string::npos ? whole : partial)++;
        EXPECT_GT(whole, 0u) << name;
        EXPECT_GT(partial, 0u) << name;
    }

    // Later tests in this process may depend on these loggers, so both get their former level
    // back.
    stubLogger->setLevel(previousStub);
    root->setLevel(previousRoot);
}

}  // namespace
