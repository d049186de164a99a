/*
 * Defines the numbers by which failures travel through the client API and turns a code back into
 * the id of its catalogue text. Code that fails raises one of the KELO_E_ values; where it wants
 * the catalogue's wording, it passes the code through messageIdOf and looks the text up by the
 * result. The MSG_ values are such ids already and need no conversion. isCredentialRefusal works
 * on codes received from peers, which carry another top byte than the API's own.
 */
#ifndef SDK_BASE_KELOERRORS_H
#define SDK_BASE_KELOERRORS_H

#include <cstdint>

// Result codes of the client API: 0x86000000 plus the catalogue message id
// (component 6), and 0x80000001 for an unexpected failure.
namespace kelo {

// Stands outside the catalogue scheme: messageIdOf gives 1 for it, which is not an id of the
// 0x4Exx range used below.
constexpr int32_t KELO_E_UNEXPECTED = static_cast<int32_t>(0x80000001);
// For example, 0x86004E35 masked to its low 24 bits is 0x4E35, so messageIdOf gives 20021. The top
// bit is set in each code, so as an int32_t it is negative, while success is 0.
constexpr int32_t KELO_E_NULL_ARGUMENT = static_cast<int32_t>(0x86004E35);
constexpr int32_t KELO_E_CREATE_QUERY = static_cast<int32_t>(0x86004E36);
// Raised by raiseSyncError with a fixed text.
constexpr int32_t KELO_E_SYNC = static_cast<int32_t>(0x86004E37);
constexpr int32_t KELO_E_NOT_IMPLEMENTED = static_cast<int32_t>(0x86004E38);
constexpr int32_t KELO_E_NO_INTERFACE = static_cast<int32_t>(0x86004E39);
constexpr int32_t KELO_E_NOT_INITIALIZED = static_cast<int32_t>(0x86004E3B);
constexpr int32_t KELO_E_ALREADY_INITIALIZED = static_cast<int32_t>(0x86004E3C);
constexpr int32_t KELO_E_ALLOCATION = static_cast<int32_t>(0x86004E3E);
constexpr int32_t KELO_E_STREAM_WRITE_TYPE = static_cast<int32_t>(0x86004E43);
constexpr int32_t KELO_E_STREAM_TYPE = static_cast<int32_t>(0x86004E44);
constexpr int32_t KELO_E_STREAM_WRITE = static_cast<int32_t>(0x86004E46);
constexpr int32_t KELO_E_STREAM_READ = static_cast<int32_t>(0x86004E47);
constexpr int32_t KELO_E_STREAM_EMPTY = static_cast<int32_t>(0x86004E4E);
// The list is not sorted by number: this 0x4E45 follows 0x4E4E, and 0x4E40 comes further down.
// Search all of it, the service side included, before giving a number to a new code.
constexpr int32_t KELO_E_ACTION_NOT_PENDING = static_cast<int32_t>(0x86004E45);
constexpr int32_t KELO_E_UNKNOWN_PARAM = static_cast<int32_t>(0x86004E48);
constexpr int32_t KELO_E_NOT_BOOLEAN = static_cast<int32_t>(0x86004E49);
constexpr int32_t KELO_E_OPERATION_QUEUE = static_cast<int32_t>(0x86004E4A);
constexpr int32_t KELO_E_OPERATION_THREAD_START = static_cast<int32_t>(0x86004E4B);
constexpr int32_t KELO_E_OPERATION_THREAD_STOP = static_cast<int32_t>(0x86004E4C);
constexpr int32_t KELO_E_DISPATCH = static_cast<int32_t>(0x86004E40);
constexpr int32_t KELO_E_CLIENT_DISCONNECTED = static_cast<int32_t>(0x86004E70);
constexpr int32_t KELO_E_UNEXPECTED_ANSWER = static_cast<int32_t>(0x86004E72);
constexpr int32_t KELO_E_CONNECT_FAILED = static_cast<int32_t>(0x86004E74);
constexpr int32_t KELO_E_RUD_UNAVAILABLE = static_cast<int32_t>(0x86004E7A);
constexpr int32_t KELO_E_INVALID_POINTER = static_cast<int32_t>(0x86004E7B);
// WaitHandle::wait raises this when the event was not set in time, and also when a time-out of 0
// merely looked at a clear event.
constexpr int32_t KELO_E_WAIT_TIMEOUT = static_cast<int32_t>(0x86004E7C);
constexpr int32_t KELO_E_OUT_OF_RANGE = static_cast<int32_t>(0x86004E7E);
constexpr int32_t KELO_E_NO_EXCEPTION = static_cast<int32_t>(0x86004E78);
constexpr int32_t KELO_E_NO_OUTPUT = static_cast<int32_t>(0x86004E79);
constexpr int32_t KELO_E_LUM_INFO_INVALID = static_cast<int32_t>(0x86004E82);
constexpr int32_t KELO_E_LUM_UNAVAILABLE = static_cast<int32_t>(0x86004E83);
constexpr int32_t KELO_E_LOCATE_FAILED = static_cast<int32_t>(0x86004E84);
constexpr int32_t KELO_E_NO_ERROR_OBJECT = static_cast<int32_t>(0x86004E87);
constexpr int32_t KELO_E_API_NOT_INITIALIZED = static_cast<int32_t>(0x86004E88);
constexpr int32_t KELO_E_BUFFER_ALLOCATION = static_cast<int32_t>(0x86004E8C);
constexpr int32_t KELO_E_CONNECT_CANCELLED = static_cast<int32_t>(0x86004E8F);
constexpr int32_t KELO_E_SHUT_DOWN = static_cast<int32_t>(0x86004E90);
constexpr int32_t KELO_E_ASSERTION = static_cast<int32_t>(0x86004E99);
constexpr int32_t KELO_E_STREAM_TYPE_MISMATCH = static_cast<int32_t>(0x86004E9A);
constexpr int32_t KELO_E_STREAM_SIZE_MISMATCH = static_cast<int32_t>(0x86004E9B);
constexpr int32_t KELO_E_STREAM_NO_MORE = static_cast<int32_t>(0x86004E9C);
constexpr int32_t KELO_E_CONNECT_TIMEOUT = static_cast<int32_t>(0x86004E9E);
constexpr int32_t KELO_E_CLUSTER_FILE = static_cast<int32_t>(0x86004EA2);
constexpr int32_t KELO_E_CLUSTER_URL = static_cast<int32_t>(0x86004EA3);
// The service side.
constexpr int32_t KELO_E_SERVICE_CONNECT = static_cast<int32_t>(0x86004E6B);
constexpr int32_t KELO_E_SERVICE_WORKER_START = static_cast<int32_t>(0x86004E6C);
constexpr int32_t KELO_E_SERVICE_REGISTER = static_cast<int32_t>(0x86004E6E);
constexpr int32_t KELO_E_NULL_MESSAGE = static_cast<int32_t>(0x86004E92);
constexpr int32_t KELO_E_EMPTY_MESSAGE = static_cast<int32_t>(0x86004E93);
constexpr int32_t KELO_E_SERVICE_NO_PORT = static_cast<int32_t>(0x86004E9D);
// Its catalogue text takes one argument, the rejected type as decimal text;
// BaseSessionContext::hasUpdate supplies it.
constexpr int32_t KELO_E_UNKNOWN_UPDATE_TYPE = static_cast<int32_t>(0x86004EAA);
constexpr int32_t KELO_E_SERVICE_ENDED = static_cast<int32_t>(0x86004EAE);

// Catalogue messages the API logs by id alone.
constexpr int32_t MSG_INVALID_CONFIG_PARAM = 20109;
constexpr int32_t MSG_DISCONNECT_SENSED = 20116;
constexpr int32_t MSG_RECONNECT_SUCCESSFUL = 20117;
constexpr int32_t MSG_RECONNECT_STAT0 = 20118;
constexpr int32_t MSG_RECONNECT_STAT1 = 20119;
constexpr int32_t MSG_RUD_HANDLE = 20120;
// 20143 is 0x4EAF, the number right after that of KELO_E_SERVICE_ENDED (0x4EAE). Messages and
// codes draw on the same ids, so a new entry of either kind needs one that is free in both lists.
constexpr int32_t MSG_PERIODIC_REGISTER_FAILED = 20143;
constexpr int32_t MSG_LEGACY_PARAM_IGNORED = 20144;

// The message id of a code: its low 24 bits.
constexpr int32_t messageIdOf(int32_t code) { return static_cast<int32_t>(static_cast<uint32_t>(code) & 0xffffffu); }

// A peer's refusal of the client's credentials: the director's (the
// security library's 90008 and 90009) and the session manager's token check
// (90101 no token, 90102 not a token, 90103 made outside the window, 90104
// not accepted, 90111 not accepted on another host than the director's).
// Asking again with the same credentials is refused again.
constexpr bool isCredentialRefusal(int32_t code) {
    // Compared as unsigned, since the constants exceed the int32_t range and the code itself is
    // negative.
    const uint32_t value = static_cast<uint32_t>(code);
    // The whole code has to match, top byte included. The range covers 90101 to 90104 (0x15FF5 to
    // 0x15FF8) and 90111 is tested by itself, so 90105 to 90110 do not count as refusals.
    return value == 0x91015F98u || value == 0x91015F99u || (value >= 0x91015FF5u && value <= 0x91015FF8u) ||
           value == 0x91015FFFu;
}

}  // namespace kelo

#endif
