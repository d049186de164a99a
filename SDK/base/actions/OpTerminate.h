#ifndef SDK_BASE_OPTERMINATE_H
#define SDK_BASE_OPTERMINATE_H

#include "BaseOperation.h"

namespace kelo {

// The operation that ends the operation thread: its run does nothing, and
// as an ISysOperation it is of the terminating kind.
class OpTerminate : public BaseOperation, public ISysOperation {
public:
    OpTerminate();

    int32_t QueryInterface(const char* iid, void** out) override;
    void run() override {}
    int32_t getType() override { return TERMINATE; }

protected:
    ~OpTerminate() override = default;
};

}  // namespace kelo

#endif
