// A C++ client on the generated messages for both languages: sends one Trade
// (PlainTrade with --plain) to the application named by its first argument
// (user and password as the second and third) and prints what came back:
// "answer: <count> <price> <symbol> <volume>", or why there is none. Exit 0
// when the task succeeded.
#include "PlainTrade.h"
#include "Trade.h"

#include <cstdio>
#include <cstring>

template <class Message>
int exchange(const char* application, const char* user, const char* password) {
    int status = 1;
    try {
        kelo::initialize();
        {
            DefaultSecurityCallback credentials(user, password);
            KeloSmartPtr<Connection> connection(kelo::connect(application, &credentials));
            SessionCreationAttributes attributes;
            attributes.setSessionName("trades");
            KeloSmartPtr<Session> session(connection->createSession(attributes));
            Message trade;
            trade.setcount(41);
            trade.setprice(2.5);
            trade.setsymbol("ACME");
            trade.setvolume(-9000000000LL);
            KeloSmartPtr<TaskInputHandle> input(session->sendTaskInput(&trade));
            input->waitForSubmissionComplete(60, true);
            KeloSmartPtr<EnumItems> outputs(session->fetchTaskOutput(1, 120));
            KeloSmartPtr<TaskOutputHandle> output;
            if (outputs->getNext(output) && output->isSuccessful()) {
                Message answer;
                output->populateTaskOutput(&answer);
                std::printf("answer: %d %g %s %lld\n", answer.getcount(), answer.getprice(),
                            answer.getsymbol() ? answer.getsymbol() : "(null)",
                            static_cast<long long>(answer.getvolume()));
                status = 0;
            } else if (output) {
                KeloSmartPtr<KeloException> error(output->getException());
                std::printf("failed: %s\n", error.isNull() ? "-" : error->what());
            } else {
                std::printf("no output\n");
            }
            session->close(1);
        }
        kelo::uninitialize();
    } catch (const KeloException& e) {
        std::printf("error: %s\n", e.what());
    }
    return status;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <application> <user> <password> [--plain]\n", argv[0]);
        return 2;
    }
    const bool plain = argc > 4 && std::strcmp(argv[4], "--plain") == 0;
    return plain ? exchange<PlainTrade>(argv[1], argv[2], argv[3]) : exchange<Trade>(argv[1], argv[2], argv[3]);
}
