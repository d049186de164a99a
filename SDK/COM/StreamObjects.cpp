/*
 * Moves single typed values between VARIANTs and kelobase's input and output streams. Each scalar
 * is one stream item, handled by readScalar or writeScalar with the item type and the VARIANT type
 * that belong together. Strings and byte arrays take a length item and then, only for a length
 * above 0, an item with the contents; the reading and writing halves must keep to that same layout
 * or the items after it are misread. Writers accept only the listed VARIANT types, and readers set
 * the caller's VARIANT only after the value has been read.
 */
#include "SDK/COM/StreamObjects.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "SDK/COM/KeloRef.h"
#include "SDK/base/streams/StreamItemTypes.h"

namespace kelocom {

namespace {

const int32_t kNullLength = -1;  // kelobase's __constNullLength
// The top bit is set, so the value is negative as an int32_t and counts as a failure wherever
// results are tested for being below 0.
const int32_t kStreamReadError = static_cast<int32_t>(0x86004E47u);

const char* const kNoStringMemoryText =
    "An error occured while reading from the input stream. Not enough memory to allocate string.";
const char* const kMultiDimensionalText =
    "Cannot serialize a multi-dimensional byte array. Ensure the byte array being written has only one dimension.";
const char* const kBoundsText =
    "Cannot serialize byte array. Ensure the byte array being written has only one dimension.";
const char* const kOffsetText = "Invalid offset specified. Ensure that the offset is a valid index in the array.";
const char* const kNegativeLengthText = "Invalid length specified. Ensure that the length is not a negative value.";
const char* const kLongLengthText =
    "Invalid length specified. Ensure that the length is not greater than the total amount of data available.";
const char* const kCombinationText =
    "Invalid offset and length combination. The combination of the \"offset\" and \"length\" specified is greater "
    "than the total amount of data available.";

// Builds the text a client sees when it passes the wrong type; kind is put in after "not a valid"
// and member is the method's name.
std::string refusal(const char* kind, const char* member) {
    return std::string("The data type provided is not a valid ") + kind +
           " and cannot be written to the stream using " + member + " method.";
}
// The wording of the last three members differs, and clients may compare it.
std::string valueRefusal(const char* kind, const char* member) {
    return std::string("The value type provided is not a valid ") + kind +
           " and connot be written to the stream using " + member + " method.";
}

// The type must match exactly and nothing is coerced. A by-reference value such as VT_BYREF |
// VT_I4 is refused as well.
void requireType(const VARIANT& val, VARTYPE accepted, const std::string& message) {
    if (val.vt != accepted) KELOCOM_RAISE_COM_ERROR(E_INVALIDARG, message);
}

// Raises E_FAIL with kelobase's read-error text: a length from the peer's
// body that the stream cannot hold is refused before anything is allocated.
[[noreturn]] void raiseShortStream() {
    const char* fallback = "InputStream: a value could not be read, too few octets are left in the stream.";
    char* text = nullptr;
    // The message id is the code without its top byte, 0x004E47 here. If no text can be made, the
    // fallback wording is used instead.
    keloCreateI18NMessage(kStreamReadError & 0xFFFFFF, fallback, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &text);
    kelo::IException* exception = nullptr;
    // When the exception object cannot be created, the error is still raised below by its code
    // alone.
    if (keloCreateException(kStreamReadError, text ? text : fallback, "KeloCOM", __LINE__, &exception) >= 0)
        keloSetException(exception);
    if (text) keloDestroyI18NMessage(&text);
    KELOCOM_RAISE_KELO_ERROR(kStreamReadError);
}

// A length item's value must be the null length or fit in what is left.
void checkLength(kelo::IInputStream* in, int32_t length) {
    if (length == kNullLength) return;
    uint32_t left = 0;
    checkKelo(in->getSize(&left));
    // The negative test has to come before the cast, which would turn -2 into a huge unsigned
    // number. With 4 octets left, a length of 4 passes, while 5 or -2 is refused.
    if (length < kNullLength || static_cast<uint32_t>(length) > left) raiseShortStream();
}

// Keeps a SAFEARRAY's data accessed for the scope.
class ArrayAccess {
public:
    // Only remembers the pointer, so a null array is fine until access() is called.
    explicit ArrayAccess(SAFEARRAY* array) : array_(array) {}
    ~ArrayAccess() {
        // A null data_ means that no access was gained, so there is nothing to undo.
        if (data_) SafeArrayUnaccessData(array_);
    }
    ArrayAccess(const ArrayAccess&) = delete;
    ArrayAccess& operator=(const ArrayAccess&) = delete;
    // Call at most once per object: each access adds a lock to the array, and the destructor takes
    // away just one.
    HRESULT access() { return SafeArrayAccessData(array_, reinterpret_cast<void**>(&data_)); }
    uint8_t* data() const { return data_; }

private:
    SAFEARRAY* array_;
    uint8_t* data_ = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- reads

template <class T>
T CKeloInputStream::readItem(int32_t type) {
    T value{};
    // The read goes through an untyped pointer, so T must have exactly the size of the item that
    // type names.
    checkKelo(wrapped()->read(&value, type, 0));
    return value;
}

// store is a small lambda that puts the value into the union member belonging to vt. The two must
// agree, or the client reads the wrong member.
template <class T, class Store>
HRESULT CKeloInputStream::readScalar(VARIANT* out, int32_t type, VARTYPE vt, Store store) {
    return comMethod([&]() -> HRESULT {
        if (!out) return E_POINTER;
        T value = readItem<T>(type);
        // Reached only after a successful read, so a failure leaves *out as it was. Whatever *out
        // held before is overwritten, not freed.
        VariantInit(out);
        out->vt = vt;
        store(*out, value);
        return S_OK;
    });
}

HRESULT CKeloInputStream::ReadInt32(VARIANT* out) {
    // The result is VT_INT rather than VT_I4. WriteInt32 accepts both, so a value read here can be
    // written back as it is.
    return readScalar<int32_t>(out, kelo::KELO_INT32, VT_INT, [](VARIANT& v, int32_t x) { v.intVal = x; });
}
HRESULT CKeloInputStream::ReadUInt32(VARIANT* out) {
    return readScalar<uint32_t>(out, kelo::KELO_UINT32, VT_UINT, [](VARIANT& v, uint32_t x) { v.uintVal = x; });
}
HRESULT CKeloInputStream::ReadInt64(VARIANT* out) {
    return readScalar<int64_t>(out, kelo::KELO_INT64, VT_I8, [](VARIANT& v, int64_t x) { v.llVal = x; });
}
HRESULT CKeloInputStream::ReadUInt64(VARIANT* out) {
    return readScalar<uint64_t>(out, kelo::KELO_UINT64, VT_UI8, [](VARIANT& v, uint64_t x) { v.ullVal = x; });
}
HRESULT CKeloInputStream::ReadBoolean(VARIANT* out) {
    // Read as an octet; any value other than 0 becomes VARIANT_TRUE, which is -1 and not 1.
    return readScalar<uint8_t>(out, kelo::KELO_BOOL, VT_BOOL,
                               [](VARIANT& v, uint8_t x) { v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; });
}
HRESULT CKeloInputStream::ReadInt16(VARIANT* out) {
    return readScalar<int16_t>(out, kelo::KELO_INT16, VT_I2, [](VARIANT& v, int16_t x) { v.iVal = x; });
}
HRESULT CKeloInputStream::ReadUInt16(VARIANT* out) {
    return readScalar<uint16_t>(out, kelo::KELO_UINT16, VT_UI2, [](VARIANT& v, uint16_t x) { v.uiVal = x; });
}
HRESULT CKeloInputStream::ReadFloat(VARIANT* out) {
    return readScalar<float>(out, kelo::KELO_FLOAT, VT_R4, [](VARIANT& v, float x) { v.fltVal = x; });
}
HRESULT CKeloInputStream::ReadDouble(VARIANT* out) {
    return readScalar<double>(out, kelo::KELO_DOUBLE, VT_R8, [](VARIANT& v, double x) { v.dblVal = x; });
}

HRESULT CKeloInputStream::ReadString(VARIANT* out) {
    return comMethod([&]() -> HRESULT {
        if (!out) return E_POINTER;
        kelo::IInputStream* in = wrapped();
        int32_t length = readItem<int32_t>(kelo::KELO_STRING_LEN);
        // The length comes from the stream, so it is checked against the octets left before it
        // sizes the buffer.
        checkLength(in, length);
        std::string text;
        // As every binding writes it, the characters item follows only a length above 0.
        if (length > 0) {
            // One extra char holds the terminator set below. The non-throwing new lets a failed
            // allocation be reported with the wording for strings.
            std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
            if (!buffer) KELOCOM_RAISE_COM_ERROR(E_OUTOFMEMORY, kNoStringMemoryText);
            checkKelo(in->read(buffer.get(), kelo::KELO_STRING_CHARS, 0));
            buffer[length] = '\0';
            // Copies up to the first NUL, so characters after an embedded NUL are dropped. A
            // length of 0 or the null length leaves text empty.
            text.assign(buffer.get());
        }
        BSTR converted = Utf8ToBstr(text);
        if (!converted) KELOCOM_RAISE_COM_ERROR(E_OUTOFMEMORY, kNoStringMemoryText);
        VariantInit(out);
        out->vt = VT_BSTR;
        // The caller now owns the BSTR and frees it by clearing the VARIANT.
        out->bstrVal = converted;
        return S_OK;
    });
}

HRESULT CKeloInputStream::ReadByteArray(VARIANT* out) {
    return comMethod([&]() -> HRESULT {
        if (!out) return E_POINTER;
        kelo::IInputStream* in = wrapped();
        int32_t length = readItem<int32_t>(kelo::KELO_BYTE_ARRAY_LEN);
        checkLength(in, length);
        // The null length and 0 both produce an array without elements, so the client cannot tell
        // a null array from an empty one.
        const ULONG count = length == kNullLength ? 0 : static_cast<ULONG>(length);
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, count);
        if (!array) KELOCOM_RAISE_COM_ERROR(E_FAIL, kUnexpectedExceptionText);
        try {
            if (count > 0) {
                std::vector<uint8_t> buffer(count);
                checkKelo(in->readBytes(buffer.data(), count, 0));
                ArrayAccess access(array);
                HRESULT hr = access.access();
                if (FAILED(hr)) KELOCOM_RAISE_COM_ERROR(hr, kUnexpectedExceptionText);
                std::memcpy(access.data(), buffer.data(), count);
            }
        } catch (...) {
            // By now unwinding has destroyed the ArrayAccess and so unlocked the array. That
            // matters because SafeArrayDestroy refuses an array that is still locked.
            SafeArrayDestroy(array);
            throw;
        }
        VariantInit(out);
        out->vt = VT_ARRAY | VT_UI1;
        out->parray = array;
        return S_OK;
    });
}

// --------------------------------------------------------------- writes

template <class T>
HRESULT CKeloOutputStream::writeScalar(const VARIANT& val, VARTYPE accepted, const std::string& refusalText,
                                       int32_t type, T value) {
    return comMethod([&]() -> HRESULT {
        // The caller has already taken value from the union, perhaps from the wrong member, but
        // this check raises before anything is written.
        requireType(val, accepted, refusalText);
        checkKelo(wrapped()->write(&value, type, 0));
        return S_OK;
    });
}

HRESULT CKeloOutputStream::WriteInt32(VARIANT val) {
    // VT_INT and VT_I4 are both 32 bits here; no other kind is converted.
    if (val.vt == VT_INT) val.vt = VT_I4;
    // val is this method's own copy, so the changed type is not seen by the client. intVal and
    // lVal share storage, which makes reading lVal right for both types.
    return writeScalar<int32_t>(val, VT_I4, refusal("32-bit Integer", "WriteInt32"), kelo::KELO_INT32, val.lVal);
}
HRESULT CKeloOutputStream::WriteUInt32(VARIANT val) {
    // Takes VT_UINT, the type ReadUInt32 produces; VT_UI4 is refused although it is equally wide.
    return writeScalar<uint32_t>(val, VT_UINT, refusal("32-bit Unsigned Integer", "WriteUInt32"), kelo::KELO_UINT32,
                                 val.uintVal);
}
HRESULT CKeloOutputStream::WriteInt64(VARIANT val) {
    return writeScalar<int64_t>(val, VT_I8, refusal("64-bit Integer", "WriteInt64"), kelo::KELO_INT64, val.llVal);
}
HRESULT CKeloOutputStream::WriteUInt64(VARIANT val) {
    return writeScalar<uint64_t>(val, VT_UI8, refusal("64-bit Unsigned Integer", "WriteUInt64"), kelo::KELO_UINT64,
                                 val.ullVal);
}
HRESULT CKeloOutputStream::WriteBoolean(VARIANT val) {
    // Any nonzero boolVal is sent as 1, so a client that stores 1 instead of VARIANT_TRUE is still
    // understood.
    return writeScalar<uint8_t>(val, VT_BOOL, refusal("Boolean", "WriteBoolean"), kelo::KELO_BOOL,
                                val.boolVal != VARIANT_FALSE ? 1 : 0);
}
HRESULT CKeloOutputStream::WriteInt16(VARIANT val) {
    return writeScalar<int16_t>(val, VT_I2, refusal("16-bit Integer", "WriteInt16"), kelo::KELO_INT16, val.iVal);
}
HRESULT CKeloOutputStream::WriteUInt16(VARIANT val) {
    return writeScalar<uint16_t>(val, VT_UI2, valueRefusal("16-bit Unsigned Integer", "WriteUInt16"),
                                 kelo::KELO_UINT16, val.uiVal);
}
HRESULT CKeloOutputStream::WriteFloat(VARIANT val) {
    return writeScalar<float>(val, VT_R4, valueRefusal("Float", "WriteFloat"), kelo::KELO_FLOAT, val.fltVal);
}
HRESULT CKeloOutputStream::WriteDouble(VARIANT val) {
    return writeScalar<double>(val, VT_R8, valueRefusal("Double", "WriteDouble"), kelo::KELO_DOUBLE, val.dblVal);
}

HRESULT CKeloOutputStream::WriteString(VARIANT val) {
    return comMethod([&]() -> HRESULT {
        requireType(val, VT_BSTR, refusal("string", "WriteString"));
        std::string text = BstrToUtf8(val.bstrVal);
        text.resize(std::strlen(text.c_str()));  // the characters item ends at a NUL
        // Counts UTF-8 bytes without the terminator, not characters: "é" is one character but has
        // length 2.
        const uint32_t length = static_cast<uint32_t>(text.size());
        kelo::IOutputStream* out = wrapped();
        checkKelo(out->write(&length, kelo::KELO_STRING_LEN, 0));
        // The characters item only for a length above 0, as the other
        // bindings write and read an empty text.
        if (length > 0) checkKelo(out->write(text.c_str(), kelo::KELO_STRING_CHARS, 0));
        return S_OK;
    });
}

HRESULT CKeloOutputStream::WriteByteArray(VARIANT val, LONG offset, LONG length) {
    return comMethod([&]() -> HRESULT {
        if (val.vt != (VT_ARRAY | VT_UI1))
            KELOCOM_RAISE_COM_ERROR(E_INVALIDARG,
                                    "The data type provided is not a valid Byte Array and cannot be written to the "
                                    "stream using this method.");
        SAFEARRAY* array = val.parray;
        ArrayAccess access(array);
        LONG total = 0;
        if (!array) {
            // A null array is sent as the null length alone, whatever offset and length the caller
            // gave.
            length = kNullLength;
        } else {
            if (SafeArrayGetDim(array) != 1) KELOCOM_RAISE_COM_ERROR(E_INVALIDARG, kMultiDimensionalText);
            LONG lower = 0;
            LONG upper = 0;
            if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
                KELOCOM_RAISE_COM_ERROR(E_UNEXPECTED, kBoundsText);
            if (FAILED(access.access())) KELOCOM_RAISE_COM_ERROR(E_UNEXPECTED, kMultiDimensionalText);
            // Bounds are inclusive: an array from 1 to 4 has 4 elements. Only the count matters
            // further on, as offset is counted from the first element and not from the lower
            // bound.
            total = upper - lower + 1;
        }
        kelo::IOutputStream* out = wrapped();
        checkKelo(out->write(&length, kelo::KELO_BYTE_ARRAY_LEN, 0));
        // Both lengths stand alone in the stream with no contents item, and offset plays no part.
        if (length == kNullLength || length == 0) return S_OK;
        if (offset < 0 || offset > total) KELOCOM_RAISE_COM_ERROR(E_UNEXPECTED, kOffsetText);
        if (length < 0) KELOCOM_RAISE_COM_ERROR(E_UNEXPECTED, kNegativeLengthText);
        if (length > total) KELOCOM_RAISE_COM_ERROR(E_UNEXPECTED, kLongLengthText);
        // The sum is made in 64 bits so that it cannot overflow. With 4 elements, offset 2 and
        // length 2 pass, while offset 2 and length 3 give 5 and are refused.
        if (static_cast<int64_t>(offset) + length > total) KELOCOM_RAISE_COM_ERROR(E_UNEXPECTED, kCombinationText);
        checkKelo(out->writeBytes(access.data() + offset, static_cast<uint32_t>(length), 0));
        return S_OK;
    });
}

// All reads return one VARIANT, so the return slot is fetched once for every case.
HRESULT CKeloInputStream::callMember(const MemberDesc& member, DispArgs& args) {
    VARIANT* out = args.retvalVariant();
    switch (member.dispid) {
    case 2: return ReadString(out);
    case 3: return ReadInt32(out);
    case 4: return ReadUInt32(out);
    case 5: return ReadInt64(out);
    case 6: return ReadUInt64(out);
    case 7: return ReadBoolean(out);
    case 8: return ReadInt16(out);
    case 9: return ReadUInt16(out);
    case 10: return ReadFloat(out);
    case 11: return ReadDouble(out);
    case 12: return ReadByteArray(out);
    default: return DISP_E_MEMBERNOTFOUND;
    }
}


// The numbering is separate from the input stream's: 8 is WriteByteArray here but ReadInt16 there,
// so the two switches cannot share a table.
HRESULT CKeloOutputStream::callMember(const MemberDesc& member, DispArgs& args) {
    switch (member.dispid) {
    case 2: return WriteString(args.variant(0));
    case 3: return WriteInt32(args.variant(0));
    case 4: return WriteUInt32(args.variant(0));
    case 5: return WriteInt64(args.variant(0));
    case 6: return WriteUInt64(args.variant(0));
    case 7: return WriteBoolean(args.variant(0));
    // The one member with three arguments, taken in declared order: the array, the offset and the
    // length.
    case 8: return WriteByteArray(args.variant(0), args.lng(1), args.lng(2));
    case 9: return WriteInt16(args.variant(0));
    case 10: return WriteUInt16(args.variant(0));
    case 11: return WriteFloat(args.variant(0));
    case 12: return WriteDouble(args.variant(0));
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

}  // namespace kelocom
