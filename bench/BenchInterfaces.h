#ifndef BENCH_BENCHINTERFACES_H
#define BENCH_BENCHINTERFACES_H

// The two remote interfaces of the call benchmark, described as every
// remote interface is. The measuring process calls IBenchCalls; the peer
// answers through IBenchAnswers on the same channel.

#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/marshal/WireRecords.h"

// ask: a small call, answered at once by answer(text, number).
// push: 1 KiB of data, only counted; tally: answered by
// answer("tally", calls pushed since the last tally).
#define IBENCHCALLS_METHODS(METHOD)                \
    METHOD(ask, (Text, Long), "text, number")      \
    METHOD(push, (DataBlock), "data")              \
    METHOD(tally, (), "")

CORV_REMOTE_INTERFACE(IBenchCalls, IBENCHCALLS_METHODS)

#define IBENCHANSWERS_METHODS(METHOD) METHOD(answer, (Text, Long), "text, number")

CORV_REMOTE_INTERFACE(IBenchAnswers, IBENCHANSWERS_METHODS)

#endif
