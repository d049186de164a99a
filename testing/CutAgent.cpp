/*
 * Opens a listener and fills its accept queue with a connection of its own that nobody accepts, so
 * that further connects get no answer.
 */
#include "testing/CutAgent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_util {

CutAgent::CutAgent(const std::string& address, int port) {
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    // Lets bind() succeed while old connections of the same port linger in TIME_WAIT.
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    bound_ = bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 && listen(listener_, 0) == 0;
    // The one connection a backlog of 0 queues fills it.
    filler_ = socket(AF_INET, SOCK_STREAM, 0);
    // Ready means that the listener is up and the filling connection stands.
    bound_ = bound_ && connect(filler_, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
}

CutAgent::~CutAgent() {
    close(filler_);
    close(listener_);
}

}  // namespace testing_util
