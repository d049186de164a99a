#ifndef MESSAGING_INTERNALLINKS_H
#define MESSAGING_INTERNALLINKS_H

#include <ace/SString.h>

// The transport of the stack's internal links (director <-> session manager,
// session manager <-> instance manager), the same in every process that
// takes part: plain TCP by default; with the one setting KELO_INTERNAL_TLS
// (the files "CAFILE=<ca>,CERTIFICATE=<certificate>,PRIVATE_KEY=<key>", and
// CAPATH, CIPHER or FILETYPE as the SSL driver reads them) the SSL driver
// with mutual TLS: a server asks every peer for a certificate from the CA
// and a client checks that the server's certificate names the host it
// connected to. These checks are the rule's and cannot be turned off by the
// setting. Every internal link notices a silent peer within the bound of
// KELO_INTERNAL_LINK_TIMEOUT (DeadPeerTimeout.h).
namespace tranzo {

class IODriver;

extern const char* const INTERNAL_TLS_SETTING;  // "KELO_INTERNAL_TLS"

// The SSL driver argument for the setting's text; empty for no text (plain TCP).
ACE_CString internalTlsArgument(const char* setting);

// A new driver for an internal listener, from the settings in the
// environment; the caller deletes it after its acceptors and channels.
IODriver* newInternalLinkDriver();
// A new driver for an internal link to a client-facing port (the director's
// recovery of a session manager through its client port): the port's own
// transport (driver, argument and options as IODriver takes them), with the
// internal links' dead-peer bound. The caller deletes it.
IODriver* newInternalLinkDriverToClientPort(const char* driver, const char* argument, const char* options);

// The driver of the process's outgoing internal links, from the settings
// in the environment: one of its own (the process's driver serves the
// client-facing links under their keep-alive rule), made on first use and
// ended by tranzo::fini.
IODriver* internalLinkDriver();
// Ends the driver of internalLinkDriver (tranzo::fini calls it).
void finiInternalLinkDriver();

// A driver argument as peers may see it in a published URL: the SSL keys
// that name this host's own certificate and key files (CERTIFICATE,
// PRIVATE_KEY) and its client check (CLIENT_AUTH) left out; any other text
// unchanged.
ACE_CString argumentForPeers(const char* argument);

}  // namespace tranzo

#endif
