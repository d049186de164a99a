// A C++ service on the generated message: it reads each task's CppQuote and
// answers with every member changed (answerQuote).
#include "CppQuoteFields.h"

#include <cstdio>

class QuoteService : public ServiceContainer {
public:
    void onInvoke(KeloSmartPtr<TaskContext>& task) override {
        CppQuote quote;
        task->populateTaskInput(quote);
        answerQuote(quote);
        task->setTaskOutput(quote);
    }
};

int main() {
    try {
        kelo::initialize();
        QuoteService service;
        service.run();
        kelo::uninitialize();
    } catch (const KeloException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
