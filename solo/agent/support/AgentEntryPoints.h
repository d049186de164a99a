#ifndef SOLO_AGENT_AGENTENTRYPOINTS_H
#define SOLO_AGENT_AGENTENTRYPOINTS_H

/* The local agent's exported functions, the contract of liblocalagent.so with
 * the desktop tools (the program exports them too). Texts are NUL-terminated
 * 8-bit strings; a buffer's size counts its last byte, which always gets a
 * NUL. Hosts, ports and the console entry come from the agent's resource
 * file, read again when it changed. Except for the running startKelo, the
 * caller makes one call at a time. */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Receives the agent's output lines in the library build. */
typedef void (*AgentHostCallback)(const char* text);

/* Stop mode 0: runs the agent on the calling thread until a shutdown stops it.
 * Stop mode 1: sends the shutdown request instead, to this host's agent for
 * scope "local", else to every agent. 0 normal end (stop mode: every request
 * sent), 1 a stop request not sent, -2 no agent port for this host, -3 not
 * listening or a launch command not made, -6 KELO_HOME not set. A failure's
 * reason goes to the error output before the result. */
int32_t startKelo(int32_t stopMode, const char* stopScope, AgentHostCallback callback);

/* The host lines as "host,osType" texts in an array ended by a null entry
 * (with ntOnly, only the "NTX86" hosts; the array keeps its full size). Null
 * when there is no host line. The caller gives the array to freeHosts. 0. */
int32_t getHosts(char*** hosts, bool ntOnly);
/* Frees what getHosts gave; null is accepted. 0. */
int32_t freeHosts(char** hosts);

/* 0 when the status request reached the named host's agent, -1 otherwise
 * (also for a name the resource file does not hold). */
int32_t getStatus(const char* hostName);
/* 0 when the shutdown request was sent to the named host's agent (to every
 * agent for an empty name), -1 otherwise. */
int32_t stopHost(const char* hostName);

/* Whether the director and the repository service, and the web console,
 * belong to this host by the resource file; false when there is no entry. */
void isLUMBAXLocal(bool* lumLocal, bool* baxLocal);
void isGUILocal(bool* guiLocal);

/* The web console address, cut to size - 1 bytes; empty when the resource
 * file has no console entry. 0. */
int32_t findGUIUrl(char* buffer, int32_t size);
/* The catalogue text of the message id (with one parameter), cut to
 * size - 1 bytes, the rest of the buffer NUL. 0. */
int32_t getKELOString(int32_t messageId, char* buffer, int32_t size);
int32_t getKELOStringWithParam1(int32_t messageId, const char* parameter, char* buffer, int32_t size);

/* reset true: the next call sets logging up again from the property file.
 * reset false: closes the appenders of the root logger for good. */
void finiLogging(bool reset);

#ifdef __cplusplus
}
#endif

#endif
