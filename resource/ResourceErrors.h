#ifndef RESOURCE_RESOURCEERRORS_H
#define RESOURCE_RESOURCEERRORS_H

#include <cstdint>

// Error codes of the resource-orchestration client (top byte 0x89, the low
// 24 bits the catalogue message id), the catalogue messages it logs without
// an error, and the orchestration error numbers it acts on.
namespace resmngr {

constexpr int32_t RES_INVALID_ARGUMENT = static_cast<int32_t>(0x890080E9);       // 33001
constexpr int32_t RES_REGISTER_REFUSED = static_cast<int32_t>(0x890080EA);       // 33002
constexpr int32_t RES_UNREGISTER_FAILED = static_cast<int32_t>(0x890080EB);      // 33003
constexpr int32_t RES_ALLOC_FAILED = static_cast<int32_t>(0x890080EC);           // 33004
constexpr int32_t RES_ALLOCFREE_FAILED = static_cast<int32_t>(0x890080ED);       // 33005
constexpr int32_t RES_RELEASE_FAILED = static_cast<int32_t>(0x890080EE);         // 33006
constexpr int32_t RES_CONTAINER_NOT_STARTED = static_cast<int32_t>(0x890080EF);  // 33007
constexpr int32_t RES_SIGNAL_FAILED = static_cast<int32_t>(0x890080F0);          // 33008
constexpr int32_t RES_CONSUMER_UNKNOWN = static_cast<int32_t>(0x890080F2);       // 33010
constexpr int32_t RES_NO_HANDLE = static_cast<int32_t>(0x890080F3);              // 33011
constexpr int32_t RES_NO_CONSUMER_OBJECT = static_cast<int32_t>(0x890080F4);     // 33012
constexpr int32_t RES_NO_RUD_HANDLE = static_cast<int32_t>(0x890080F5);          // 33013
constexpr int32_t RES_NO_ROLE = static_cast<int32_t>(0x890080F6);                // 33014
constexpr int32_t RES_ROLE_QUERY_FAILED = static_cast<int32_t>(0x890080F7);      // 33015
constexpr int32_t RES_REFRESH_FAILED = static_cast<int32_t>(0x890080F8);         // 33016
constexpr int32_t RES_CONSUMER_REFUSED = static_cast<int32_t>(0x890080F9);       // 33017
constexpr int32_t RES_REQUIREMENT_REFUSED = static_cast<int32_t>(0x890080FA);    // 33018
constexpr int32_t RES_LOGON_CHECK_FAILED = static_cast<int32_t>(0x890080FB);     // 33019
constexpr int32_t RES_NO_API_MEMORY = static_cast<int32_t>(0x89008100);          // 33024
constexpr int32_t RES_HOST_NOT_USABLE = static_cast<int32_t>(0x89008102);        // 33026

constexpr int32_t MSG_UNREGISTER_FAILED = 33003;
constexpr int32_t MSG_RELEASE_FAILED = 33006;
constexpr int32_t MSG_REALLOC_FAILED = 33009;
constexpr int32_t MSG_CONSUMER_UNKNOWN = 33010;
constexpr int32_t MSG_CONTAINER_ENDED = 33020;
constexpr int32_t MSG_CONNECTION_LOST = 33021;
constexpr int32_t MSG_CONNECTION_FAILED = 33022;
constexpr int32_t MSG_CONNECTION_OK = 33023;
constexpr int32_t MSG_HOST_BLOCKED = 33025;
constexpr int32_t MSG_HOST_RELEASE_FAILED = 33027;
constexpr int32_t MSG_SLOT_RELEASE_STOPPED = 33028;
constexpr int32_t MSG_RECORD_MISSING = 33029;
constexpr int32_t MSG_RECLAIM = 33030;
constexpr int32_t MSG_RECLAIM_KEEP_RUNNING = 33031;
constexpr int32_t MSG_SEVERAL_RECLAIMS = 33032;
constexpr int32_t MSG_RECLAIM_OF_OTHER_ALLOCATION = 33033;
constexpr int32_t MSG_RECLAIM_ABOVE_ALLOCATION = 33034;

// Orchestration error numbers (the library's rud_strerror table).
constexpr int32_t RUD_ALLOCATION_UNUSABLE = 4;
constexpr int32_t RUD_HOST_UNKNOWN = 18;
constexpr int32_t RUD_HOST_NOT_IN_ALLOCATION = 20;
constexpr int32_t RUD_DAEMON_DOWN = 25;
// The layer does not know the host or no longer counts it in the allocation:
// the slot is not ours any more.
inline bool hostLeftTheAllocation(int32_t error) {
    return error == RUD_HOST_UNKNOWN || error == RUD_HOST_NOT_IN_ALLOCATION;
}
constexpr int32_t RUD_BAD_RANGE = 39;

// Signals sent to containers.
constexpr int32_t SIGNAL_KILL = 7;
constexpr int32_t SIGNAL_ONE = 1;

}  // namespace resmngr

#endif
