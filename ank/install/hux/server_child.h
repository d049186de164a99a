#ifndef ANK_INSTALL_HUX_SERVER_CHILD_H
#define ANK_INSTALL_HUX_SERVER_CHILD_H

// The console server as the manager's child: the HTTP probe, the start with
// its output on a socket pair, the pump of that output into catalina.out,
// and the ways of ending it. All on the main thread but terminateChild,
// which the stop sequence may also run on the orchestration event thread.

#include <vector>
#include <string>

// 1 when the server answered "get /corvane HTTP/1.0\n\n" on the host's own
// address and the web port with at least one byte within the reply wait.
int childHeartbeat();

// 0 when the server was started, 1 when one already answers (nothing is
// started), -1 when it could not be started. Exits with status 1 when no
// socket pair can be made.
int start_child();

// Two connected stream sockets, both close-on-exec, for families AF_INET and
// AF_INET6 with SOCK_STREAM (any other: -1, errno ESOCKTNOSUPPORT and
// "%s: address family (%d) not supported"). 0 or -1.
int socketpair_(int family, int type, int protocol, int pair[2]);

// Waits up to factor x check interval for server output and appends what
// is pending to catalina.out.
void pumpServerOutput(int factor);

// Ends the server (SIGTERM, SIGKILL after a grace, reaped), or when no
// server was started, stops one that still answers (stopOrphanServer).
void terminateChild();

// Runs the stop command when a server answers; exits with status 1 when it
// still answers one check interval later.
void stopOrphanServer();

// The program arguments of the server, from the logged argument list.
std::vector<std::string> serverArguments();

#endif
