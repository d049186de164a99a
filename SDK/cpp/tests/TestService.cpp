// A small service on the C++ API's container, for the tests: invoke echoes
// the task's SampleMessage as its output, or, when its text is "fail",
// throws FailureException("asked to fail", 7). With --refuse it reads no
// input and refuses every task with its own failure,
// FailureException(FAILING_SERVICE_TEXT, FAILING_SERVICE_CODE), the way a
// user's service reports an input it cannot work on. Exits 0 when the
// instance manager ends it, 1 when the container's run fails.
#include "SDK/cpp/tests/FailingServiceText.h"
#include "SDK/cpp/tests/SampleMessage.h"

#include <cstdio>
#include <cstring>

namespace {

class EchoContainer : public kelo::ServiceContainer {
public:
    explicit EchoContainer(bool refuse) : refuse_(refuse) {}
    void onSessionEnter(kelo::KeloSmartPtr<kelo::SessionContext>& session) override {
        if (refuse_) return;
        SampleMessage common;
        session->populateCommonData(common);
    }
    void onInvoke(kelo::KeloSmartPtr<kelo::TaskContext>& task) override {
        if (refuse_) throw kelo::FailureException(FAILING_SERVICE_TEXT, FAILING_SERVICE_CODE);
        SampleMessage message;
        task->populateTaskInput(message);
        if (message.text == "fail") throw kelo::FailureException("asked to fail", 7);
        task->setTaskOutput(message);
    }

private:
    const bool refuse_;
};

}  // namespace

int main(int argc, char** argv) {
    const bool refuse = argc > 1 && std::strcmp(argv[1], "--refuse") == 0;
    int status = 0;
    try {
        kelo::initialize();
        EchoContainer container(refuse);
        container.run();
    } catch (const kelo::KeloException& e) {
        std::fprintf(stderr, "exception caught ... %s\n", e.what());
        status = 1;
    }
    try {
        kelo::uninitialize();
    } catch (const kelo::KeloException&) {
    }
    return status;
}
