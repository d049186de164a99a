#ifndef TESTING_CUTAGENT_H
#define TESTING_CUTAGENT_H

#include <string>

namespace testing_util {

// A cut host's agent port: a listener whose accept queue is full, so the
// kernel drops each new connection's SYN and a connect waits until its
// time-out, as to a host whose network went away. Closed by the destructor.
class CutAgent {
public:
    CutAgent(const std::string& address, int port);
    ~CutAgent();
    CutAgent(const CutAgent&) = delete;
    CutAgent& operator=(const CutAgent&) = delete;
    bool ready() const { return bound_; }

private:
    int listener_ = -1;
    int filler_ = -1;
    bool bound_ = false;
};

}  // namespace testing_util

#endif
