#ifndef SDK_BASE_APILOGGING_H
#define SDK_BASE_APILOGGING_H

namespace kelo {

// Configures log4cxx once for a process that uses the API. The file is the
// one KELOAPI_LOG_CONFIG_FILENAME names when it exists, else
// "$KELO_HOME/conf/api.log4j.properties"; its ".xml" variant is read as XML
// when present, the file itself as properties otherwise, both watched every
// 30 s. Without a file the root logger (INFO) appends to "api.<host>.log" in
// "$KELO_HOME/logs", else in "$XDG_STATE_HOME/kelo/logs" (default
// "$HOME/.local/state", made 0700), never in the working folder; with no
// such folder it logs nothing. "log4cxx_hostname" and "log4cxx_pid" are put
// into the environment first. Never fails: a log4cxx failure only silences log4cxx's
// own diagnostics.
void configureApiLogging();

}  // namespace kelo

#endif
