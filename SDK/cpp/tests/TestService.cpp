// A small service on the C++ API's container, for the tests: invoke echoes
// the task's SampleMessage as its output, or, when its text is "fail",
// throws FailureException("asked to fail", 7). Exits 0 when the instance
// manager ends it, 1 when the container's run fails.
#include "SampleMessage.h"

#include <cstdio>

namespace {

class EchoContainer : public kelo::ServiceContainer {
public:
    void onSessionEnter(kelo::KeloSmartPtr<kelo::SessionContext>& session) override {
        SampleMessage common;
        session->populateCommonData(common);
    }
    void onInvoke(kelo::KeloSmartPtr<kelo::TaskContext>& task) override {
        SampleMessage message;
        task->populateTaskInput(message);
        if (message.text == "fail") throw kelo::FailureException("asked to fail", 7);
        task->setTaskOutput(message);
    }
};

}  // namespace

int main() {
    int status = 0;
    try {
        kelo::initialize();
        EchoContainer container;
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
