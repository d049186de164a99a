#include "platform/com/SafeArray.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/Variant.h"

namespace {

// Element count of all dimensions, false when it overflows.
bool elementCount(UINT dims, const SAFEARRAYBOUND* bounds, size_t& count) {
    count = 1;
    for (UINT d = 0; d < dims; ++d) {
        if (bounds[d].cElements != 0 && count > std::numeric_limits<uint32_t>::max() / bounds[d].cElements)
            return false;
        count *= bounds[d].cElements;
    }
    return true;
}

size_t totalElements(const SAFEARRAY* array) {
    size_t count = 0;
    elementCount(array->cDims, array->rgsabound, count);
    return count;
}

bool offsetOf(const SAFEARRAY* array, const LONG* indices, size_t& offset) {
    offset = 0;
    size_t stride = 1;
    for (UINT d = 0; d < array->cDims; ++d) {
        const SAFEARRAYBOUND& bound = array->rgsabound[d];
        int64_t relative = static_cast<int64_t>(indices[d]) - bound.lLbound;
        if (relative < 0 || relative >= static_cast<int64_t>(bound.cElements)) return false;
        offset += static_cast<size_t>(relative) * stride;
        stride *= bound.cElements;
    }
    return true;
}

const SAFEARRAYBOUND* boundOf(const SAFEARRAY* array, UINT dim) {
    if (!array || dim < 1 || dim > array->cDims) return nullptr;
    return &array->rgsabound[dim - 1];
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
    if (vt != VT_UI1 || dims == 0 || dims > 0xFFFF || !bounds) return nullptr;
    size_t count = 0;
    if (!elementCount(dims, bounds, count)) return nullptr;
    size_t header = sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
    SAFEARRAY* array = static_cast<SAFEARRAY*>(std::calloc(1, header));
    if (!array) return nullptr;
    array->pvData = std::calloc(count ? count : 1, 1);
    if (!array->pvData) {
        std::free(array);
        return nullptr;
    }
    array->cDims = static_cast<USHORT>(dims);
    array->cbElements = 1;
    array->vt = vt;
    std::memcpy(array->rgsabound, bounds, dims * sizeof(SAFEARRAYBOUND));
    return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
    SAFEARRAYBOUND bound{elements, lowerBound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array) return S_OK;
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    std::free(array->pvData);
    std::free(array);
    return S_OK;
}

HRESULT SafeArrayCopy(const SAFEARRAY* array, SAFEARRAY** copy) {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    if (!array) return S_OK;
    SAFEARRAY* made = SafeArrayCreate(array->vt, array->cDims, array->rgsabound);
    if (!made) return E_OUTOFMEMORY;
    std::memcpy(made->pvData, array->pvData, totalElements(array) * array->cbElements);
    *copy = made;
    return S_OK;
}

UINT SafeArrayGetDim(const SAFEARRAY* array) { return array ? array->cDims : 0; }

HRESULT SafeArrayGetLBound(const SAFEARRAY* array, UINT dim, LONG* bound) {
    if (!array || !bound) return E_INVALIDARG;
    const SAFEARRAYBOUND* b = boundOf(array, dim);
    if (!b) return DISP_E_BADINDEX;
    *bound = b->lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(const SAFEARRAY* array, UINT dim, LONG* bound) {
    if (!array || !bound) return E_INVALIDARG;
    const SAFEARRAYBOUND* b = boundOf(array, dim);
    if (!b) return DISP_E_BADINDEX;
    *bound = static_cast<LONG>(static_cast<int64_t>(b->lLbound) + b->cElements - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(const SAFEARRAY* array, VARTYPE* vt) {
    if (!array || !vt) return E_INVALIDARG;
    *vt = array->vt;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!array || !data) return E_INVALIDARG;
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    if (array->cLocks == 0) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* element) {
    if (!array || !indices || !element) return E_INVALIDARG;
    size_t offset = 0;
    if (!offsetOf(array, indices, offset)) return DISP_E_BADINDEX;
    std::memcpy(static_cast<char*>(array->pvData) + offset * array->cbElements, element, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* element) {
    if (!array || !indices || !element) return E_INVALIDARG;
    size_t offset = 0;
    if (!offsetOf(array, indices, offset)) return DISP_E_BADINDEX;
    std::memcpy(element, static_cast<const char*>(array->pvData) + offset * array->cbElements, array->cbElements);
    return S_OK;
}
