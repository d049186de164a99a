#ifndef ANK_BASE_MOX_INTERNAL_H
#define ANK_BASE_MOX_INTERNAL_H

// What the load-information client's files share: addresses, the datagram
// receive, the settings it reads and the wrong-master rule.

#include "mox_client.h"

#include <string>
#include <sys/socket.h>
#include <vector>

namespace moximpl {

const int kDgramMax = 8192;

bool traceOrComm();

// The first address of name in the client's family (its port 0), or false.
bool resolve(const char* name, sockaddr_storage* out);
// The address's numeric text.
std::string addressText(const sockaddr* address);
// Same family and address bytes; ports are not compared.
bool sameHost(const sockaddr* a, const sockaddr* b);
void setPortN(sockaddr_storage* address, int portN);
void closeChan(int& chan);

// One datagram within timeoutMs: its length into *length and its sender
// into *from. 0, or -1 with qserrno 12 (time-out), 5 (refused) or 2.
int receiveDatagram(int chan, char* buffer, int* length, sockaddr_storage* from, int timeoutMs);
// 1 when a datagram waits on the channel within timeoutMs, else 0.
int datagramWaiting(int chan, int timeoutMs);
bool decodeHeader(const char* data, int length, QrtHeader* header);

// The two time-outs from the configuration, once.
void readTimeouts();
int connectTimeoutMs();
int receiveTimeoutMs();
// The words of QRT_SERVER_HOSTS; empty when unset.
std::vector<std::string> serverHosts();
// The master candidates to search: the master list with its first word
// moved to the end, computed once.
const std::vector<std::string>& searchList();
// VIRTUAL_HOSTNAME, or null outside virtual-host mode.
const char* virtualHostName();

// A wrong-master reply's body names the new master. 0 when the client moved
// to it; -1 with qserrno 1 (undecodable), 4 (does not resolve) or 12 (the
// same master again).
int takeWrongMaster(const char* body, int length);

}  // namespace moximpl

#endif
