#ifndef MESSAGING_SSLDRV_OPENSSLERRORS_H
#define MESSAGING_SSLDRV_OPENSSLERRORS_H

#include <cstddef>
#include <string>

// The calling thread's OpenSSL error queue as text.
namespace tranzoSslTcpDrv {

// The text of the latest queued error ("" when the queue is empty); the
// queue stays as it is.
std::string latestOpenSslError();

// Takes every queued error off the queue and appends its text and a line
// feed to the NUL-terminated text in buffer, as far as it fits. Whether
// anything was queued.
bool takeQueuedOpenSslErrors(char* buffer, size_t size);

}  // namespace tranzoSslTcpDrv

#endif
