#ifndef ANK_BASE_ARRAY_H
#define ANK_BASE_ARRAY_H

// Growable arrays of fixed-size elements. The caller holds a pointer to the
// first element; the capacity, the count and the element size stand in the
// 16 bytes before it. A new array has room for 10; a full one doubles.
// Functions that may move the array take the address of the pointer.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void* arrayNew_(int32_t elementSize);  // null when out of memory
// Copies the element in at index (0..count; later elements move up). The
// new count, or -1 (index outside, no memory).
int arrayInsertAt_(void** array, const void* element, int index);
int arrayAppendCopy_(void** array, const void* element);
// The same for arrays of 4-byte elements, the value given by value; -1 for
// another element size.
int arrayAppend_(void** array, int32_t word);
int arrayInsertValueAt_(void** array, int32_t word, int index);
// The new count, or -1 when index is outside 0..count-1.
int arrayRemoveAt_(void* array, int index);
int arrayCount_(const void* array);  // 0 for no array
int arrayCapacity_(const void* array);
int arrayFree_(void* array);  // 0
// Doubles the capacity of a full array. 0 or -1.
int arrayReserve_(void** array);

#ifdef __cplusplus
}
#endif

#endif
