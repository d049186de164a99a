// A C++ client on the generated message: sends one CppQuote to the
// application named by its first argument (user and password as the second
// and third) and prints what came back. Exit 0 when the task succeeded.
#include "CppQuoteFields.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <application> <user> <password>\n", argv[0]);
        return 2;
    }
    int status = 1;
    try {
        kelo::initialize();
        {
            DefaultSecurityCallback credentials(argv[2], argv[3]);
            KeloSmartPtr<Connection> connection(kelo::connect(argv[1], &credentials));
            SessionCreationAttributes attributes;
            attributes.setSessionName("quotes");
            KeloSmartPtr<Session> session(connection->createSession(attributes));
            CppQuote quote;
            fillQuote(quote);
            KeloSmartPtr<TaskInputHandle> input(session->sendTaskInput(&quote));
            input->waitForSubmissionComplete(60, true);
            KeloSmartPtr<EnumItems> outputs(session->fetchTaskOutput(1, 120));
            KeloSmartPtr<TaskOutputHandle> output;
            if (outputs->getNext(output) && output->isSuccessful()) {
                CppQuote answer;
                output->populateTaskOutput(&answer);
                std::printf("answer: %s\n", describe(answer).c_str());
                status = 0;
            } else {
                std::printf("no successful output\n");
            }
            session->close(1);
        }
        kelo::uninitialize();
    } catch (const KeloException& e) {
        std::printf("error: %s\n", e.what());
    }
    return status;
}
