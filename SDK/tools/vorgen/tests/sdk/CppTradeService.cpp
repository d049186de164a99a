// A C++ service on the generated messages for both languages: it reads each
// task's Trade (PlainTrade with --plain) and answers it with the count one
// higher and "!" after the symbol.
#include "PlainTrade.h"
#include "Trade.h"

#include <cstdio>
#include <cstring>
#include <string>

template <class Message>
class TradeService : public ServiceContainer {
public:
    void onInvoke(KeloSmartPtr<TaskContext>& task) override {
        Message trade;
        task->populateTaskInput(trade);
        trade.setcount(trade.getcount() + 1);
        trade.setsymbol((std::string(trade.getsymbol() ? trade.getsymbol() : "") + "!").c_str());
        task->setTaskOutput(trade);
    }
};

template <class Message>
int serve() {
    try {
        kelo::initialize();
        {
            TradeService<Message> service;
            service.run();
        }
        kelo::uninitialize();
    } catch (const KeloException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    return argc > 1 && std::strcmp(argv[1], "--plain") == 0 ? serve<PlainTrade>() : serve<Trade>();
}
