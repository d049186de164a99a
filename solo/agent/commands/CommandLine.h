#ifndef SOLO_AGENT_COMMANDLINE_H
#define SOLO_AGENT_COMMANDLINE_H

#include <ace/SString.h>

#include <vector>

// Splits a command line into arguments: blanks and tabs outside double quotes
// separate them; each double quote switches quoting and is dropped, so a quoted
// path may hold blanks and "" makes an empty argument. Nothing else is special.
std::vector<ACE_CString> splitCommandLine(const ACE_CString& commandLine);

// A program path relative to a folder: absolute paths stay, others are put
// under the folder. An empty folder leaves the path unchanged.
ACE_CString pathUnder(const ACE_CString& folder, const ACE_CString& path);

// The agent's current directory.
ACE_CString currentDirectory();

#endif
