#ifndef SDK_COM_DISPATCH_H
#define SDK_COM_DISPATCH_H

/* Late binding from the type-library tables: names to numbers, and Invoke's
 * checks and conversions around a call of the dual member. */

#include <functional>
#include <type_traits>
#include <vector>

#include "SDK/COM/TypeLibrary.h"

namespace kelocom {

// Names looked up without regard to letter case: a member name or its
// "get_"/"put_" form gives its dispid, a parameter name its zero-based
// position. Every name is looked up; any unknown one makes the answer
// DISP_E_UNKNOWNNAME with DISPID_UNKNOWN in its place.
HRESULT lookupNames(const InterfaceDesc& desc, LPOLESTR* names, UINT count, DISPID* ids);

// The converted arguments of one late-bound call, in declaration order, and
// the place of its return value.
class DispArgs {
public:
    DispArgs() { VariantInit(&retval_); }
    ~DispArgs();
    DispArgs(const DispArgs&) = delete;
    DispArgs& operator=(const DispArgs&) = delete;

    BSTR bstr(size_t i) { return args_[i].bstrVal; }
    LONG lng(size_t i) { return args_[i].lVal; }
    VARIANT variant(size_t i) { return *args_[i].pvarVal; }
    template <class T>
    T* object(size_t i) {
        static_assert(std::is_base_of<IDispatch, T>::value, "a dual interface");
        return static_cast<T*>(args_[i].pdispVal);
    }
    // In-out interface: the caller's variable.
    template <class T>
    T** objectRef(size_t i) {
        return reinterpret_cast<T**>(&args_[i].pdispVal);
    }
    BSTR* outBstr(size_t i) { return args_[i].pbstrVal; }
    LONG* outLong(size_t i) { return args_[i].plVal; }

    BSTR* retvalBstr() { return &retval_.bstrVal; }
    LONG* retvalLong() { return &retval_.lVal; }
    VARIANT_BOOL* retvalBool() { return &retval_.boolVal; }
    IUnknown** retvalUnknown() { return &retval_.punkVal; }
    VARIANT* retvalVariant() { return &retval_; }
    template <class T>
    T** retvalObject() {
        // Every dual interface derives from IDispatch alone, at offset 0.
        static_assert(std::is_base_of<IDispatch, T>::value, "a dual interface");
        return reinterpret_cast<T**>(&retval_.pdispVal);
    }

private:
    friend HRESULT invokeMember(const InterfaceDesc&, DISPID, WORD, DISPPARAMS*, VARIANT*,
                                const std::function<HRESULT(const MemberDesc&, DispArgs&)>&);
    std::vector<VARIANT> args_;
    std::vector<bool> owned_;
    VARIANT retval_;
};

// Invoke over the tables: a missing parameter block is DISP_E_BADVARTYPE, an
// unknown dispid (or one that is not of the asked kind) DISP_E_MEMBERNOTFOUND,
// a wrong argument count DISP_E_BADPARAMCOUNT, an argument that does not
// convert to its declared type DISP_E_TYPEMISMATCH; otherwise call runs the
// member and its return value lands in result as its declared type.
HRESULT invokeMember(const InterfaceDesc& desc, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                     const std::function<HRESULT(const MemberDesc&, DispArgs&)>& call);

}  // namespace kelocom

#endif
