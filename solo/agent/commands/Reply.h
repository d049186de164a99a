#ifndef SOLO_AGENT_REPLY_H
#define SOLO_AGENT_REPLY_H

class ACE_SOCK_Stream;

// Sends the one reply byte ("Y" or "N", no terminator) of "start" and
// "kill" in one send call; a failure is logged and changes nothing else.
void sendReply(ACE_SOCK_Stream* connection, const char* reply);

#endif
