#include "SDK/COM/Dispatch.h"

#include <cctype>
#include <string>

namespace kelocom {

namespace {

std::string lowered(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool lookupOne(const InterfaceDesc& desc, const std::string& name, DISPID& id) {
    for (const MemberDesc& member : desc.members) {
        std::string memberName = lowered(member.name);
        if (name == memberName || (member.kind == MemberKind::PropertyGet && name == "get_" + memberName) ||
            (member.kind == MemberKind::PropertyPut && name == "put_" + memberName)) {
            id = member.dispid;
            return true;
        }
    }
    for (const MemberDesc& member : desc.members) {
        for (size_t i = 0; i < member.params.size(); ++i) {
            const char* paramName = member.params[i].name;
            if (paramName && *paramName && name == lowered(paramName)) {
                id = static_cast<DISPID>(i);
                return true;
            }
        }
    }
    return false;
}

bool kindMatches(MemberKind kind, WORD flags) {
    if (kind == MemberKind::PropertyPut) return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    return (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0;
}

// A non-owning view of what a by-reference argument refers to.
VARIANT dereferenced(const VARIANT& given) {
    if (!(given.vt & VT_BYREF)) return given;
    VARIANT view;
    VariantInit(&view);
    if (!given.byref) return view;
    VARTYPE base = static_cast<VARTYPE>(given.vt & ~VT_BYREF);
    view.vt = base;
    switch (base) {
    case VT_VARIANT: return *given.pvarVal;
    case VT_BSTR: view.bstrVal = *given.pbstrVal; break;
    case VT_I4: view.lVal = *given.plVal; break;
    case VT_I2: view.iVal = *given.piVal; break;
    case VT_I8: view.llVal = *given.pllVal; break;
    case VT_UI1: view.bVal = *given.pbVal; break;
    case VT_BOOL: view.boolVal = *given.pboolVal; break;
    case VT_DISPATCH: view.pdispVal = *given.ppdispVal; break;
    case VT_UNKNOWN: view.punkVal = *given.ppunkVal; break;
    default: view.vt = VT_EMPTY;  // nothing the conversions take
    }
    return view;
}

// The argument converted to its declared type, owned by out.
HRESULT convertIn(const ParamDesc& param, const VARIANT& given, VARIANT& out) {
    VARIANT view = dereferenced(given);
    if (FAILED(VariantChangeType(&out, &view, 0, param.vt))) return DISP_E_TYPEMISMATCH;
    if (param.vt != VT_DISPATCH || !out.pdispVal) return S_OK;
    // An interface parameter: the object must answer the declared interface.
    const InterfaceDesc* declared = findInterface(param.typeName);
    void* queried = nullptr;
    HRESULT hr = declared ? out.pdispVal->QueryInterface(declared->iid, &queried) : E_NOINTERFACE;
    VariantClear(&out);
    if (FAILED(hr) || !queried) return DISP_E_TYPEMISMATCH;
    out.vt = VT_DISPATCH;
    out.pdispVal = static_cast<IDispatch*>(queried);
    return S_OK;
}

}  // namespace

HRESULT lookupNames(const InterfaceDesc& desc, LPOLESTR* names, UINT count, DISPID* ids) {
    if (!names || !ids) return E_POINTER;
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
        DISPID id = DISPID_UNKNOWN;
        if (!names[i] || !lookupOne(desc, lowered(OleToUtf8(names[i])), id)) result = DISP_E_UNKNOWNNAME;
        ids[i] = id;
    }
    return result;
}

DispArgs::~DispArgs() {
    for (size_t i = 0; i < args_.size(); ++i)
        if (owned_[i]) VariantClear(&args_[i]);
    VariantClear(&retval_);
}

HRESULT invokeMember(const InterfaceDesc& desc, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                     const std::function<HRESULT(const MemberDesc&, DispArgs&)>& call) {
    if (!params) return DISP_E_BADVARTYPE;
    const MemberDesc* member = findMember(desc, id);
    if (!member || !kindMatches(member->kind, flags)) return DISP_E_MEMBERNOTFOUND;
    // The members take their arguments by position; the one name a caller
    // may give is the value of a property put.
    const bool propertyValue = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0 &&
                               params->cNamedArgs == 1 && params->rgdispidNamedArgs &&
                               params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
    if (params->cNamedArgs != 0 && !propertyValue) return DISP_E_NONAMEDARGS;
    size_t expected = 0;
    const ParamDesc* retval = nullptr;
    for (const ParamDesc& param : member->params) {
        if (param.direction == ParamDirection::Retval)
            retval = &param;
        else
            ++expected;
    }
    if (params->cArgs != expected) return DISP_E_BADPARAMCOUNT;
    if (expected > 0 && !params->rgvarg) return DISP_E_BADPARAMCOUNT;

    DispArgs args;
    args.args_.resize(expected);
    args.owned_.assign(expected, false);
    for (size_t i = 0; i < expected; ++i) {
        const ParamDesc& param = member->params[i];
        VARIANT& given = params->rgvarg[expected - 1 - i];  // the last argument comes first
        VARIANT& slot = args.args_[i];
        VariantInit(&slot);
        if (param.direction == ParamDirection::In && param.vt == VT_VARIANT) {
            slot.vt = VT_BYREF | VT_VARIANT;  // passed unchanged
            slot.pvarVal = &given;
        } else if (param.direction == ParamDirection::In || param.direction == ParamDirection::InOut) {
            args.owned_[i] = true;
            if (FAILED(convertIn(param, given, slot))) return DISP_E_TYPEMISMATCH;
        } else {
            // A plain out parameter: the caller's variable of that type.
            if (given.vt != (VT_BYREF | param.vt) || !given.byref) return DISP_E_TYPEMISMATCH;
            slot = given;
        }
    }
    if (retval && retval->vt != VT_VARIANT) args.retval_.vt = retval->vt;

    HRESULT hr = call(*member, args);
    if (SUCCEEDED(hr) && result) {
        VariantInit(result);
        if (retval) {
            *result = args.retval_;
            VariantInit(&args.retval_);
        }
    }
    return hr;
}

}  // namespace kelocom
