/*
 * Passes the arguments after the program name to the client and returns its result as the exit
 * status.
 */
#include "SDK/tools/vorping/vorpingClient.h"

#include <ace/Date_Time.h>

int main(int argc, char* argv[]) {
    kelo::TimeMark startTime = kelo::getCurrentTime(true);
    auto* client = new vorpingClient("-", startTime);
    const int status = client->run(argc - 1, argv + 1);
    delete startTime.date;
    startTime.date = nullptr;
    delete client;
    return status;
}
