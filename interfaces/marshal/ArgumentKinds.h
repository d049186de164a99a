#ifndef INTERFACES_ARGUMENTKINDS_H
#define INTERFACES_ARGUMENTKINDS_H

#include "common/wire/CdrInput.h"
#include "common/wire/CdrReads.h"
#include "base/VorErrorInfo.h"
#include "common/wire/CdrWrites.h"
#include "messaging/wire/WireValues.h"

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>
#include <ace/SString.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// The kinds of remote-method arguments. A kind says how an argument is held
// in a call (Member), how a sender passes it (Param), how the receiving
// method gets it (Received), how it is written and read, and whether its
// writer leaves no byte unwritten (gapFree: it pads with zeros where CDR
// alignment would skip bytes, so its body needs no zero-filled buffer). Arguments held
// by pointer reach the receiving method as Owned<T>: the method owns them,
// and whatever it does not keep is freed when it returns, also on the paths
// where it stops early because the call did not arrive whole.
namespace corvCDRMarshal {

enum class ReadResult { Ok, Failed, NoMemory };

// How a record held by pointer travels and is freed. Every type carried by
// pointer has a specialization with
//   static bool write(ACE_OutputCDR&, const T*);   false for a null it cannot write
//   static bool read(ACE_InputCDR&, T*&);          creates the record; may leave a partial one
//   static void destroy(T*);                       null allowed
template <class T>
struct WireRecord;

// How a record held by value travels: write(ACE_OutputCDR&, const T&) and
// read(ACE_InputCDR&, T&), both returning success.
template <class T>
struct WireValue;

template <class T>
struct Free {
    void operator()(T* record) const { WireRecord<T>::destroy(record); }
};

// A record, text or handle that the receiving method owns.
template <class T>
using Owned = std::unique_ptr<T, Free<T>>;

// Texts held by pointer: the text form (a null pointer is written as the
// empty text).
template <>
struct WireRecord<ACE_CString> {
    static const bool gapFree = true;
    static bool write(ACE_OutputCDR& out, const ACE_CString* text) { return writeOptionalText(out, text); }
    static bool read(ACE_InputCDR& in, ACE_CString*& text) { return readOptionalText(in, text); }
    static void destroy(ACE_CString* text) { delete text; }
};

// Callback handles: two 32-bit words of which nothing travels; the receiver
// always gets a fresh handle with both words 0. A handle type H declares
// itself with: template <> struct WireRecord<H> : CallbackHandleRecord<H> {};
template <class H>
struct CallbackHandleRecord {
    static const bool gapFree = true;  // writes nothing
    static bool write(ACE_OutputCDR& out, const H*) { return out.good_bit(); }
    static bool read(ACE_InputCDR& in, H*& handle) {
        handle = new (std::nothrow) H();
        if (handle == nullptr) {
            errno = ENOMEM;
            return false;
        }
        return in.good_bit();
    }
    static void destroy(H* handle) { delete handle; }
};

// 16- and 32-bit numbers by value.
template <class T>
struct Number {
    static_assert(std::is_same<T, ACE_CDR::Short>::value || std::is_same<T, ACE_CDR::UShort>::value ||
                      std::is_same<T, ACE_CDR::Long>::value || std::is_same<T, ACE_CDR::ULong>::value,
                  "a number argument is a CDR short, unsigned short, long or unsigned long");
    typedef T Member;
    typedef T Param;
    typedef T Received;
    static const bool asserted = false;

    static const bool gapFree = true;

    static bool write(ACE_OutputCDR& out, T value) {
        return cdrwrites::writeNumber(out, value);
    }
    static ReadResult read(ACE_InputCDR& in, T& member) {
        T value = 0;
        if (!cdrreads::readNumber(in, value)) return ReadResult::Failed;
        member = value;
        return ReadResult::Ok;
    }
    static T pass(T& member) { return member; }
    static bool isNull(T) { return false; }
    static size_t sizeHint(T) { return 2 * sizeof(T); }
};

// A text held by value; the receiving method gets a reference that lives as
// long as the call.
struct TextValue {
    typedef ACE_CString Member;
    typedef const ACE_CString& Param;
    typedef const ACE_CString& Received;
    static const bool asserted = false;

    static const bool gapFree = true;

    static bool write(ACE_OutputCDR& out, const ACE_CString& text) { return writeText(out, text); }
    static ReadResult read(ACE_InputCDR& in, ACE_CString& member) {
        return vor::readText(in, member) ? ReadResult::Ok : ReadResult::Failed;
    }
    static const ACE_CString& pass(ACE_CString& member) { return member; }
    static bool isNull(const ACE_CString&) { return false; }
    static size_t sizeHint(const ACE_CString& text) { return 8 + text.length() + 1; }
};

// About how many bytes an argument takes in a call body, so that the body's
// first buffer usually holds all of it (a body that grows gets a second
// block, and every block is an allocation and a piece of the write). A guess
// for records whose size only their writer knows; the body grows past it.
const size_t DEFAULT_SIZE_HINT = 64;
template <class T>
size_t recordSizeHint(const T*) {
    return DEFAULT_SIZE_HINT;
}
inline size_t recordSizeHint(const ACE_Message_Block* block) { return 8 + (block ? block->total_length() : 0); }
inline size_t recordSizeHint(const ACE_CString* text) { return 8 + (text ? text->length() + 1 : 1); }

// Whether a record's writer leaves no byte unwritten (WireRecord<T>::gapFree,
// false when the record does not say).
template <class T, class = void>
struct RecordGapFree : std::false_type {};
template <class T>
struct RecordGapFree<T, std::enable_if_t<WireRecord<T>::gapFree>> : std::true_type {};

// A record, list, data block, error object or handle held by pointer.
template <class T>
struct RecordPointer {
    typedef Owned<T> Member;
    typedef const T* Param;
    typedef Owned<T> Received;
    static const bool asserted = false;
    static const bool gapFree = RecordGapFree<T>::value;

    static bool write(ACE_OutputCDR& out, const T* record) { return WireRecord<T>::write(out, record); }
    static ReadResult read(ACE_InputCDR& in, Member& member) {
        T* record = nullptr;
        const bool read = WireRecord<T>::read(in, record);
        member.reset(record);
        return read && in.good_bit() ? ReadResult::Ok : ReadResult::Failed;
    }
    static Owned<T> pass(Member& member) { return std::move(member); }
    static bool isNull(const T* record) { return record == nullptr; }
    static size_t sizeHint(const T* record) { return recordSizeHint(record); }
};

// A text held by pointer. The holder is allocated before the text is read;
// when even that fails, the whole call is refused.
struct TextPointer : RecordPointer<ACE_CString> {
    static ReadResult read(ACE_InputCDR& in, Member& member) {
        member.reset(new (std::nothrow) ACE_CString());
        if (!member) {
            errno = ENOMEM;
            return ReadResult::NoMemory;
        }
        return vor::readText(in, *member) ? ReadResult::Ok : ReadResult::Failed;
    }
};

template <class H>
struct CallbackHandle : RecordPointer<H> {
    static_assert(std::is_base_of<CallbackHandleRecord<H>, WireRecord<H>>::value,
                  "a callback handle type declares WireRecord<H> : CallbackHandleRecord<H>");
};

// A record or list held by value in the call; the receiving method gets a
// reference to it, and it is freed with the call.
template <class T>
struct RecordByValue {
    typedef T Member;
    typedef const T& Param;
    typedef T& Received;
    static const bool asserted = false;
    static const bool gapFree = false;  // a record's own writer may skip bytes for alignment

    static bool write(ACE_OutputCDR& out, const T& record) { return WireValue<T>::write(out, record); }
    static ReadResult read(ACE_InputCDR& in, T& member) {
        return WireValue<T>::read(in, member) && in.good_bit() ? ReadResult::Ok : ReadResult::Failed;
    }
    static T& pass(T& member) { return member; }
    static bool isNull(const T&) { return false; }
    static size_t sizeHint(const T&) { return DEFAULT_SIZE_HINT; }
};

// A pointer argument that the typed sender refuses when it is null.
template <class Kind>
struct AssertedArgument : Kind {
    static const bool asserted = true;
};

// The names an interface description uses for its argument kinds.
struct ArgumentKinds {
    typedef Number<ACE_CDR::Long> Long;
    typedef Number<ACE_CDR::ULong> ULong;
    typedef Number<ACE_CDR::Short> Short;
    typedef Number<ACE_CDR::UShort> UShort;
    typedef TextValue Text;
    typedef TextPointer TextPtr;
    typedef RecordPointer<IVorErrorInfo> ErrorPtr;
    typedef RecordPointer<ACE_Message_Block> DataBlock;
    template <class T>
    using RecordPtr = RecordPointer<T>;
    template <class T>
    using RecordValue = RecordByValue<T>;
    template <class H>
    using Callback = CallbackHandle<H>;
    template <class Kind>
    using Asserted = AssertedArgument<Kind>;
};

}  // namespace corvCDRMarshal

#endif
