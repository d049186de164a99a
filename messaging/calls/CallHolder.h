#ifndef MESSAGING_CALLHOLDER_H
#define MESSAGING_CALLHOLDER_H

namespace tranzo {

class Call;
class CallCompletion;

// A call and the completion to tell about it: the context of one send in
// flight, and one entry of a stub's method table. The call is not owned;
// the holder keeps one reference on the completion (null allowed) for as
// long as it lives, copies included.
class CallHolder {
public:
    CallHolder(Call* call, CallCompletion* completion);
    CallHolder(const CallHolder& other);
    CallHolder& operator=(const CallHolder& other);
    ~CallHolder();

    Call* call;
    CallCompletion* completion;
};

}  // namespace tranzo

#endif
