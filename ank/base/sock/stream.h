#ifndef ANK_BASE_STREAM_H
#define ANK_BASE_STREAM_H

// Blocking stream primitives of the orchestration client's connections: a
// stream socket, a connect with a time-out, exact reads and writes over
// plain sockets or TLS connections, a readability wait, and a TLS client
// handshake with a time-out and a check of the server's certificate.
// Failures of the connect and TLS calls leave their reason in rud_errno
// (rud_log.h); logging goes through rud_logMessage. No state is kept; one
// connection is not used from two threads at once.

#include <openssl/ssl.h>
#include <sys/socket.h>

#ifdef __cplusplus
extern "C" {
#endif

// A stream socket of family 2 or 23 (also AF_INET6), close-on-exec; -1 for
// another family.
int streamSocket_(int family, int ignored);
// Connects an existing socket; time-out 0 blocks, otherwise the attempt is
// given up after timeoutMs. The socket is blocking afterwards. 0 or -1.
// (The channel table's chanConnect_ takes a channel number; this one, which
// takes a socket, has its own name.)
int chanConnectSocket_(int sock, const struct sockaddr* address, int timeoutMs);
// Blocking switches: the system's result.
int sockNonBlocking_(int sock);
int sockBlocking_(int sock);
// 1 when the socket becomes readable or fails within timeoutMs, else -1.
int sockWaitReadable_(int sock, int timeoutMs);
// Blocking; at most 3000 calls. The bytes moved (n, or fewer when the calls
// ran out), -1 on an error or a closed connection.
int sockReadFix_(int sock, char* buffer, int n);
int sockWriteFix_(int sock, const char* data, int n);

// A client handshake on a connected socket within timeoutMs (0 or less: no
// limit, blocking), the server checked by checkServerAuth_ (tls_params.h)
// against the SERVER_AUTH entry of parameters with serviceName and
// hostNames. 0 with *connection set; -1 with rud_errno 2, 26 (the socket
// failed), 27 (time-out), 84 (server rejected) or 86, nothing kept.
int chanSSLConnect(SSL_CTX* context, SSL** connection, const char* parameters, const char* serviceName,
                   const char* hostNames, int sock, int timeoutMs);
// Blocking: socket blocking, partial writes off, automatic retry on; the
// non-blocking form the reverse. Both return the socket.
int sslSetBlocking_(SSL* connection);
int sslSetNonBlocking_(SSL* connection);
// Blocking; n, or -1 on any TLS error.
int sslWriteFix_(SSL* connection, const char* data, int n);
int sslReadFix_(SSL* connection, char* buffer, int n);

#ifdef __cplusplus
}
#endif

#endif
