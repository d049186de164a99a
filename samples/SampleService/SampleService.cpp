// The sample application's service, a user's own service on the C++ service
// API: each task's input is a text message, and its output is the same text.
// The build packages it with deployment.xml into SampleService.tar.gz, which
// the repository stores and the instance manager installs before it starts
// the program from the package's deployment folder.
#include "kelo.h"

#include <cstdio>

namespace {

class EchoContainer : public kelo::ServiceContainer {
public:
    void onInvoke(kelo::KeloSmartPtr<kelo::TaskContext>& taskContext) override {
        kelo::DefaultTextMessage input;
        taskContext->populateTaskInput(input);
        std::string text;
        input.getText(text);
        kelo::DefaultTextMessage output(text);
        taskContext->setTaskOutput(output);
    }
};

}  // namespace

int main() {
    try {
        kelo::initialize();
        EchoContainer container;
        container.run();
        kelo::uninitialize();
    } catch (const kelo::KeloException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
