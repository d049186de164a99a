#ifndef SOLO_AGENT_AGENTMESSAGES_H
#define SOLO_AGENT_AGENTMESSAGES_H

#include <cstdint>

// Catalogue ids of the local agent's log and output messages. The agent logs
// them by id; their texts live in the message catalogue.
namespace agent_msg {
constexpr int32_t KELO_HOME_NOT_SET = 70001;
constexpr int32_t AGENT_STARTING = 70002;
constexpr int32_t NO_AGENT_PORT = 70003;
constexpr int32_t LUM_COMMAND_NOT_BUILT = 70004;
constexpr int32_t LISTEN_FAILED = 70005;
constexpr int32_t STOP_COMMAND_NOT_BUILT = 70006;
constexpr int32_t AGENT_LISTENING = 70007;
constexpr int32_t NO_COMMAND = 70008;
constexpr int32_t RESOURCE_FILE_NOT_OPENED = 70010;
constexpr int32_t BAD_PORT = 70011;
constexpr int32_t NO_HOST_NAME = 70012;
constexpr int32_t NO_SLOTS = 70013;
constexpr int32_t NO_HOST_TYPE = 70014;
constexpr int32_t BAD_CPU_RATIO = 70015;
constexpr int32_t PROGRAM_NOT_RUNNABLE = 70016;
constexpr int32_t PROCESS_ENDED_AT_START = 70017;
constexpr int32_t REPLY_NOT_SENT = 70018;
constexpr int32_t SHUTTING_DOWN = 70019;
constexpr int32_t REQUEST_NOT_SENT = 70020;
constexpr int32_t LOCAL_STOP_NOT_SENT = 70022;
constexpr int32_t LOCAL_STOP_SENT = 70023;
constexpr int32_t ENVIRONMENT_NOT_SET = 70024;
constexpr int32_t NO_CONTAINER = 70032;
constexpr int32_t TERMINATE_FAILED = 70033;
constexpr int32_t REQUEST_NOT_READ = 70034;
constexpr int32_t UNKNOWN_COMMAND = 70035;
constexpr int32_t NO_LINE_FOR_HOST = 70046;
constexpr int32_t PROGRAM_MISSING = 70048;
constexpr int32_t BAX_COMMAND_NOT_BUILT = 70055;
constexpr int32_t LUM_NO_COMMAND_LINE = 70063;
constexpr int32_t LUM_ENDED = 70064;
constexpr int32_t BAX_ENDED = 70065;
constexpr int32_t AGENT_SHUT_DOWN = 70066;
constexpr int32_t STACK_STARTED = 70067;
constexpr int32_t SERVICE_ALREADY_RUNNING = 70068;
constexpr int32_t START_FAILED = 70069;
constexpr int32_t NO_SERVICE_ENTRY = 70070;
constexpr int32_t UNKNOWN_TYPE_WORD = 70071;
constexpr int32_t STOP_FAILED = 70072;
constexpr int32_t DUPLICATE_HOST = 70073;
constexpr int32_t DUPLICATE_SERVICE = 70074;
constexpr int32_t BAD_ORK_SLOT = 70075;
constexpr int32_t BAD_TEP_SLOT = 70076;
constexpr int32_t STOP_REQUESTS_SENT = 70078;
constexpr int32_t RESOURCE_FILE_REJECTED = 70079;
constexpr int32_t NO_BINARY_TYPE = 70080;
constexpr int32_t GUI_COMMAND_NOT_BUILT = 70081;
constexpr int32_t GUI_STOP_ENDED = 70089;
constexpr int32_t GUI_STOP_NOT_STARTED = 70090;
constexpr int32_t GUI_STOP_STARTED = 70091;
constexpr int32_t GUI_STARTING = 70092;
constexpr int32_t NO_GUI_ADDRESS = 70093;
constexpr int32_t GUI_NOT_ANSWERING = 70094;
// Launches of the director, the repository service and the web console:
// entries missing, on this host, entry "localhost", on another host,
// running, ended at start, not started.
constexpr int32_t LUM_LOAD_FAILED = 70025, LUM_SAME_HOST = 70026, LUM_LOCALHOST = 70027, LUM_OTHER_HOST = 70028,
                  LUM_RUNNING = 70029, LUM_NOT_RUNNING = 70030, LUM_SPAWN_FAILED = 70031;
constexpr int32_t BAX_LOAD_FAILED = 70056, BAX_SAME_HOST = 70057, BAX_LOCALHOST = 70058, BAX_OTHER_HOST = 70059,
                  BAX_RUNNING = 70060, BAX_NOT_RUNNING = 70061, BAX_SPAWN_FAILED = 70062;
constexpr int32_t GUI_LOAD_FAILED = 70082, GUI_SAME_HOST = 70083, GUI_LOCALHOST = 70084, GUI_OTHER_HOST = 70085,
                  GUI_NOT_RUNNING = 70086, GUI_SPAWN_FAILED = 70087, GUI_RUNNING = 70088;
constexpr int32_t CONTAINER_ID_IN_USE = 70095;
constexpr int32_t PEER_REFUSED = 70096;
constexpr int32_t PEER_NOT_OWNER = 70097;
constexpr int32_t REQUEST_TOO_LONG = 70098;
constexpr int32_t REQUEST_TIMED_OUT = 70099;
constexpr int32_t NO_CONTAINER_ID = 70100;
constexpr int32_t MISSING_FIELD = 70101;
constexpr int32_t NEGATIVE_SLOTS = 70102;
constexpr int32_t LINE_REJECTED = 70103;
constexpr int32_t BROWSER_NOT_OPENED = 70104;
// The director or the repository service ended with status 0 (an orderly
// stop asked of it), not through the agent.
constexpr int32_t LUM_STOPPED = 70110, BAX_STOPPED = 70111;
// The agent's stop of the director: asked, ended in time, ended late.
constexpr int32_t LUM_STOPPING = 70112, LUM_HAS_STOPPED = 70113, LUM_STOP_LATE = 70114;
constexpr int32_t STACK_STOPPED_ON_REQUEST = 70115;
// The stack folder's lock: held by another process, or not to be taken.
constexpr int32_t FOLDER_IN_USE = 70116, FOLDER_NOT_LOCKED = 70117;
}  // namespace agent_msg

#endif
