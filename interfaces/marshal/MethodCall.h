#ifndef INTERFACES_METHODCALL_H
#define INTERFACES_METHODCALL_H

#include "interfaces/marshal/ArgumentKinds.h"
#include "messaging/wire/BlockInput.h"
#include "interfaces/marshal/MarshalCall.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace corvCDRMarshal {

// The argument kinds of one method, in method order.
template <class... Kinds>
struct Args {
    static const size_t count = sizeof...(Kinds);
};

// The number of names in a list such as "orkId, orkUrl, orkAttrs".
constexpr size_t countNames(const char* names) {
    size_t count = 0;
    bool inName = false;
    for (; *names; ++names) {
        if (*names == ',') {
            inName = false;
        } else if (*names != ' ' && !inName) {
            inName = true;
            ++count;
        }
    }
    return count;
}

template <class Self, class Arguments>
class MethodCall;

// One call of one method: Self names the method (Self::methodName) and its
// arguments (Self::argumentNames). A sending call carries its arguments
// only in its marshalled body; a received call holds them as members, one
// per argument, read from the body by unmarshal. A prototype (the default
// constructor) holds empty texts, zero numbers and null pointers.
template <class Self, class... Kinds>
class MethodCall<Self, Args<Kinds...>> : public MarshalCall {
public:
    typedef Args<Kinds...> Arguments;
    // The receiving method's type: void(Received...).
    typedef void ReceiverFunction(typename Kinds::Received...);
    static const int32_t ARGUMENT_COUNT = static_cast<int32_t>(sizeof...(Kinds));

    MethodCall() : MarshalCall(Self::methodName), readCount_(0), marshalled_(false) {}

    // Marshals the arguments at once; see isMarshalled().
    template <class First, class... Rest,
              class = std::enable_if_t<1 + sizeof...(Rest) == sizeof...(Kinds) &&
                                       !std::is_base_of<MarshalCall, std::decay_t<First>>::value>>
    explicit MethodCall(First&& first, Rest&&... rest) : MethodCall() {
        marshal(std::forward<First>(first), std::forward<Rest>(rest)...);
    }

    // Writes the flag octet and each argument in order; the first failing
    // write stops it. isMarshalled() tells whether the whole body exists.
    void marshal(typename Kinds::Param... arguments) {
        marshalled_ = false;
        if (!output_ && !openOutput(output_, 1 + (Kinds::sizeHint(arguments) + ... + 0), (Kinds::gapFree && ... && true)))
            return;
        writeHeader(*output_);
        bool good = output_->good_bit();
        ((good = good && Kinds::write(*output_, arguments)), ...);
        marshalled_ = good;
    }

    // Fills the same call again.
    void remarshal(typename Kinds::Param... arguments) {
        marshalled_ = false;
        if (output_) restartOutput(*output_);
        marshal(arguments...);
    }

    tranzo::Call* clone() const override {
        try {
            tranzo::Call* call = new (std::nothrow) Self();
            if (call == nullptr) errno = ENOMEM;
            return call;
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            return nullptr;
        }
    }

    // The body, while the last marshal wrote all of it; null otherwise.
    const ACE_Message_Block* getMessageBlock() const override { return marshalled_ ? output_->begin() : nullptr; }

    // Reads the arguments in order into the members and stops at the first
    // that cannot be read; getStatus() tells how far it got. -1 only for a
    // body without its flag octet, or when memory for the input or a text
    // holder ran out (errno ENOMEM); otherwise 0.
    int unmarshal(const ACE_Message_Block* body) override {
        readCount_ = 0;
        if (body == nullptr) return -1;
        BlockInput input(*body);
        ACE_InputCDR* in = input.stream();
        if (in == nullptr) {
            errno = ENOMEM;
            return -1;
        }
        if (!readHeader(*in)) return -1;
        return readArguments(*in, std::index_sequence_for<Kinds...>());
    }

    // 0 when every argument was read, otherwise minus the number of reads
    // attempted (the failed one included).
    int32_t getStatus() const { return readCount_ == ARGUMENT_COUNT + 1 ? 0 : -readCount_; }
    bool isMarshalled() const { return marshalled_; }

    // The I-th argument member of a received call.
    template <size_t I>
    auto& argument() {
        return std::get<I>(arguments_);
    }

    // Calls the receiving method with the members: pointer members pass to
    // the method, by-value members by reference.
    template <class Receiver, class Method>
    void invoke(Receiver& receiver, Method method) {
        invokeWith(receiver, method, std::index_sequence_for<Kinds...>());
    }

private:
    enum { GOING, STOPPED, NO_MEMORY };

    template <size_t... I>
    int readArguments(ACE_InputCDR& in, std::index_sequence<I...>) {
        int state = GOING;
        ((state = state == GOING ? readOne<Kinds>(in, std::get<I>(arguments_)) : state), ...);
        if (state == NO_MEMORY) return -1;
        if (state == GOING) ++readCount_;
        return 0;
    }

    template <class Kind>
    int readOne(ACE_InputCDR& in, typename Kind::Member& member) {
        const ReadResult result = Kind::read(in, member);
        if (result == ReadResult::NoMemory) return NO_MEMORY;
        ++readCount_;
        return result == ReadResult::Ok ? GOING : STOPPED;
    }

    template <class Receiver, class Method, size_t... I>
    void invokeWith(Receiver& receiver, Method method, std::index_sequence<I...>) {
        (receiver.*method)(Kinds::pass(std::get<I>(arguments_))...);
    }

    int32_t readCount_;
    bool marshalled_;
    std::optional<ACE_OutputCDR> output_;  // only once marshalled
    std::tuple<typename Kinds::Member...> arguments_;
};

}  // namespace corvCDRMarshal

#endif
