#!/usr/bin/env bash
# Installs what is missing, builds, lays out the single-host stack folder,
# starts the stack (the local agent, which starts the director, the
# repository service and the web console when their programs exist), waits
# for the director's client port and runs the diagnostic client "vorping"
# once, its report going straight to the terminal. Then it stops the stack
# and exits 0 when the report says all 20 tasks completed, else 1.
# With --serve the stack keeps running after the report until Ctrl-C (or
# SIGTERM). Ctrl-C at any point stops the agent and every process it started.
# Usage: scripts/run.sh [--serve] [stack-folder]   (default: $KELO_HOME, else $HOME/.kelo)
# KELO_RUN_WAIT: seconds to wait for the director's client port (default 60).
# With RUN_LAYOUT_ONLY=1 it only lays out the stack folder from the build as
# it is (no installation, no build, no agent), as the stack's tests do; with
# RUN_SKIP_SETUP=1 it runs the build as it is (no installation, no build).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
layout_only=${RUN_LAYOUT_ONLY:-}
serve=
if [ "${1:-}" = "--serve" ]; then serve=1; shift; fi
if [ $# -gt 1 ] || [[ "${1:-}" == -* ]]; then
  echo "usage: $0 [--serve] [stack-folder]" >&2
  exit 1
fi

home=${1:-${KELO_HOME:-$HOME/.kelo}}
if [ -z "$home" ]; then
  echo "run: no stack folder: give one, or set KELO_HOME or HOME" >&2
  exit 1
fi
mkdir -p "$home/work"
home=$(cd "$home" && pwd)

# One stack per stack folder: the agent holds work/stack.lock locked (flock)
# while it runs, and this command holds it while it lays the folder out, so a
# second run on a folder in use is refused at once and touches nothing of it.
lock_file=$home/work/stack.lock
lock_holder() {
  local pid=
  { IFS= read -r pid < "$lock_file"; } 2>/dev/null || true
  [[ "$pid" =~ ^[0-9]+$ ]] && echo "$pid"
}
exec 9>>"$lock_file"
if ! flock -n 9; then
  echo "run: the stack folder $home serves another stack: process $(lock_holder || echo '?') holds $lock_file; a stack folder serves one stack at a time (stop that stack, or give another folder)" >&2
  exit 1
fi
echo "$$" > "$lock_file"

if [ -z "$layout_only" ] && [ -z "${RUN_SKIP_SETUP:-}" ]; then "$here/scripts/setup.sh" "$build"; fi

console_bin=gui/1.2/tomcat/bin
mkdir -p "$home/conf" "$home/logs" "$home/work" "$home/bin" "$home/$console_bin"
# The stack's folder and its state folders are its owner's only (docs/security.md),
# whatever the umask made of them; a folder laid out before is mended too.
chmod 0700 "$home" "$home/conf" "$home/logs" "$home/work"
export KELO_HOME=$home
# The default security plug-in's parameter for every process of the stack:
# its users folder (users.xml, users.key) and a ten-minute window for a
# token's creation time.
export ANK_SEC_CONF="$home/conf,10"
conf=$home/conf/rud_resource.conf

# The daemons' programs, linked from the build when it has them.
link_program() {
  if [ -x "$2" ]; then ln -sfn "$2" "$home/bin/$1"; fi
}
link_program lum "$build/servers/lum/lum"
link_program ork "$build/servers/ork/ork"
# The instance manager: the profile's Linux start command is ${KELO_HOME}/bin/tep.
link_program tep "$build/servers/tep/daemon/tep"
link_program bax "$build/servers/repositoryService/bax/bax"
# The diagnostic application's service: its profile's Linux start command is
# ${KELO_HOME}/bin/vorpingservice.
link_program vorpingservice "$build/SDK/tools/vorping/service/vorpingservice"
# The stop programs the agent runs at its shutdown, by these paths only.
link_program keloclose "$build/CLI_R/keloclose/keloclose"
link_program kelodeploy "$build/CLI_R/kelodeploy/kelodeploy"
# The administration tools.
link_program keloreg "$build/CLI_R/keloreg/keloreg"
# The host environment tools.
link_program keloswitch "$build/CLI_R/keloswitch/keloswitch"
link_program procancestors "$build/procancestors/procancestors"
# The other programs the README has a user run: the agent, the users tool,
# the code generator, the sample-file tool and the COM server registration.
link_program localagent "$build/solo/agent/localagent"
link_program keloguard "$build/ank/kernel/modules/security/plugins/ankdefault/keloguard"
link_program vorgen "$build/SDK/tools/vorgen/vorgen"
link_program samplecfg "$build/SDK/tools/samplecfg/samplecfg"
link_program comreg "$build/platform/com/comreg"
link_program vorexec "$build/SDK/tools/vorexec/CLI/vorexec"
# The execution application's service: ${KELO_HOME}/bin/vorexecservice in its profile.
link_program vorexecservice "$build/SDK/tools/vorexec/service/vorexecservice"
link_program keloview "$build/CLI_R/keloview/keloview"
link_program kelolog "$build/CLI_R/kelolog/kelolog"
link_program kelocontrol "$build/CLI_R/kelocontrol/kelocontrol"
link_program kelounreg "$build/CLI_R/kelounreg/kelounreg"
link_program kelologon "$build/CLI_R/kelologon/kelologon"
link_program kelologoff "$build/CLI_R/kelologoff/kelologoff"
link_program kelomod "$build/CLI_R/kelomod/kelomod"
# The host-side download command the repository service starts in its install
# containers as ${ANK_BINDIR}/baxdeploy: the same program.
link_program baxdeploy "$build/CLI_R/kelodeploy/kelodeploy"
# The users tool of the default security plug-in (a user's password in conf/users.xml).
link_program ankdefault_passwd "$build/ank/kernel/modules/security/plugins/ankdefault/ankdefault_passwd"
# The diagnostic client the run ends with.
link_program vorping "$build/SDK/tools/vorping/vorping"
# The agent's library build, which the desktop tools load from <home>/lib;
# the stack's service, the tray control panel and the stand-in service manager's command.
mkdir -p "$home/lib"
if [ -e "$build/solo/agent/liblocalagent.so" ]; then
  ln -sfn "$build/solo/agent/liblocalagent.so" "$home/lib/liblocalagent.so"
fi
# The SDK for a user's own programs: the Java binding (kelo.jar, its native
# library) and the C++ API (libkelocpp.so with libkelobase.so) in lib/, and
# kelo.h with every header it includes in include/ (kelobase's from SDK/base/public).
link_library() {
  if [ -e "$build/$1" ]; then ln -sfn "$build/$1" "$home/lib/$(basename "$1")"; fi
}
link_library SDK/java/kelo.jar
link_library SDK/java/native/libjnativekeloapi.so
link_library SDK/cpp/libkelocpp.so
link_library SDK/base/libkelobase.so
mkdir -p "$home/include"
# Each header once per run (a folder from an earlier build gets the headers added since).
declare -A linked_headers=()
link_header() {
  local dir included
  [ -n "${linked_headers[$1]:-}" ] && return 0
  linked_headers[$1]=1
  for dir in "$here/SDK/cpp" "$here/SDK/base/public"; do
    if [ -f "$dir/$1" ]; then
      ln -sfn "$dir/$1" "$home/include/$1"
      for included in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$dir/$1"); do link_header "$included"; done
      return 0
    fi
  done
}
link_header kelo.h
link_program keloservice "$build/solo/wingui/service/keloservice"
link_program kelotray "$build/solo/wingui/trayicon/kelotray"
link_program svcctl "$build/platform/svcctl/svcctl"
# The application profile schema, where the director looks for it: profiles
# are validated against it when they are registered and loaded.
mkdir -p "$home/4.0/schema"
for schema in ApplicationProfile.xsd ApplicationProfileElements.xsd; do
  ln -sfn "$here/profile/schema/$schema" "$home/4.0/schema/$schema"
done
# The administration service's WSDL and schemas, for SOAP clients of any
# language (docs/administration.md).
mkdir -p "$home/4.0/wsdl"
for wsdl in KeloAdmin.wsdl kelo.xsd wsse.xsd; do
  if [ -e "$build/interfaces/adminsoap/wsdl/$wsdl" ]; then
    ln -sfn "$build/interfaces/adminsoap/wsdl/$wsdl" "$home/4.0/wsdl/$wsdl"
  fi
done
# The web console server and its start and stop scripts, unless the folder
# holds scripts of its own (the stand-ins of earlier builds are replaced).
link_program keloconsole "$build/CLI_R/keloconsole/keloconsole"
for script in startguiservice.sh stopguiservice.sh; do
  if [ ! -e "$home/$console_bin/$script" ] || grep -q 'Stand-in for the web console' "$home/$console_bin/$script"; then
    cp "$here/CLI_R/keloconsole/$script" "$home/$console_bin/"
  fi
done
# The console server is up at once: the agent need not give it its
# minimum age before it stops it.
if cmp -s "$here/CLI_R/keloconsole/startguiservice.sh" "$home/$console_bin/startguiservice.sh"; then
  export KELO_AGENT_CONSOLE_MIN_AGE=${KELO_AGENT_CONSOLE_MIN_AGE:-1}
fi

if [ ! -e "$conf" ]; then
  echo "run: writing the default resource file $conf"
  cat > "$conf" <<'CONF'
# Resource file of the single-host stack. A line with a hash sign anywhere is skipped.
# AGENT:<agent port>:<host>:<session managers>:<instance managers>:<host type>:<CPU factor>
# Each application with a session manager holds one session-manager slot,
# also while that manager lingers idle after its last client.
AGENT:17870:localhost:8:8:Linux64:1.0
# <service>:<port>:<host>[:<command line>]; ${ANK_TOP} is the stack folder.
LUM_ADMIN:17871:localhost:${ANK_TOP}/bin/lum
LUM_SDK:17872:localhost
BAX:17873:localhost:${ANK_TOP}/bin/bax
WEBGUI:17874:localhost:startguiservice
CONF
fi

# The director's logging: INFO, and DEBUG for its session-manager registry,
# whose lines name the addresses it listens on, and for its application
# registry, whose lines name each application it adds.
lum_logging=$home/conf/lum.log4j.properties
if [ ! -e "$lum_logging" ]; then
  cat > "$lum_logging" <<'LOG'
log4j.rootLogger=INFO, R
log4j.logger.lum.orkManager=DEBUG
log4j.logger.lum.configManager.LumConfigManager=DEBUG
log4j.appender.R=org.apache.log4j.RollingFileAppender
log4j.appender.R.File=${KELO_HOME}/logs/lum.${log4cxx_hostname}.log
log4j.appender.R.MaxFileSize=100MB
log4j.appender.R.MaxBackupIndex=10
log4j.appender.R.layout=org.apache.log4j.PatternLayout
log4j.appender.R.layout.ConversionPattern=%d{yyyy-MM-dd HH:mm:ss.SSS zzz} %p [${log4cxx_pid}:%t] %c - %m%n
LOG
fi

# The diagnostic application "vorping4.0", enabled the first time: the
# director's registry loads the profiles folder when it starts.
"$here/scripts/add-profile.sh" "$home" "$here/samples/vorping4.0.xml"
# The execution application "vorexec4.0", for vorexec, placed the same way.
"$here/scripts/add-profile.sh" "$home" "$here/samples/vorexec4.0.xml"
find "$home/profiles" -type d -exec chmod 0700 {} +

# The users with the default administrator, made once: keloguard writes each
# password into conf/users.xml (the default plug-in's users file, with its
# key conf/users.key) and the roles into conf/kelo_users.conf. The
# administrator's password is printed here, on standard output only, and
# kept nowhere in the clear.
keloguard=$build/ank/kernel/modules/security/plugins/ankdefault/keloguard
users_file=$home/conf/kelo_users.conf
credential=$home/conf/vorping.credential
service_credential=$home/conf/service.credential
# A folder from before users.xml has passwords nobody reads any more: its
# users are made anew, as on a first run (the old roles file is kept aside).
if [ -e "$users_file" ] && [ ! -e "$home/conf/users.xml" ]; then
  mv -f "$users_file" "$users_file.before-users-xml"
  rm -f "$credential" "$service_credential"
  echo "run: $home has no users.xml; making its administrator and the user vorping anew"
fi
users_file_was_there=
if [ -e "$users_file" ]; then users_file_was_there=1; fi
"$keloguard" init-admin

# Beside it, made with the users file, the diagnostic client's user "vorping":
# a generated password, a role on the consumer "/vorping4.0" only, and its
# name and password in the default credential file vorping reads. The role's
# level is the one the director's client connect checks (level 8 or a
# stronger, smaller one). The password goes through a
# pipe and the 0600 file only: never printed, logged or on a command line.
if [ -z "$users_file_was_there" ] && [ ! -e "$credential" ]; then
  (
    umask 077
    password=$(head -c 48 /dev/urandom | base64 -w 0 | tr -dc 'A-Za-z0-9' | cut -c 1-24)
    printf '%s\n' "$password" | "$keloguard" add-user vorping 8=/vorping4.0
    partial=$(mktemp "$credential.XXXXXX")
    printf 'vorping\n%s\n' "$password" > "$partial"
    chmod 0600 "$partial"
    mv "$partial" "$credential"
  )
  echo "run: added the user vorping; its password is in $credential (mode 0600)"
fi

# The stack's service credential, made with the users file (and again
# whenever the file is missing): the service user kelo_service with a
# generated password, in conf/service.credential (mode 0600). The stack's
# own processes log on with it (the server processes' logon and the instance
# managers' deployment step turn it into a fresh token for each use); the
# user is a cluster administrator, for the deployment step fetches the
# packages of every application. The password goes through pipes and the
# 0600 file only: never printed, logged or on a command line.
if [ ! -e "$service_credential" ]; then
  (
    umask 077
    password=$(head -c 48 /dev/urandom | base64 -w 0 | tr -dc 'A-Za-z0-9' | cut -c 1-24)
    if ! printf '%s\n' "$password" | "$keloguard" add-user kelo_service 1= 2>/dev/null; then
      # The user is there already (its credential file was deleted): a new password.
      printf '%s\n' "$password" |
        "$build/ank/kernel/modules/security/plugins/ankdefault/ankdefault_passwd" "$home/conf" kelo_service > /dev/null
    fi
    partial=$(mktemp "$service_credential.XXXXXX")
    printf 'kelo_service\n%s\n' "$password" > "$partial"
    chmod 0600 "$partial"
    mv "$partial" "$service_credential"
  )
  echo "run: added the stack's service user kelo_service; its credential is in $service_credential (mode 0600)"
fi

if [ -n "$layout_only" ]; then
  echo "run: stack folder $home laid out"
  exit 0
fi

# Start only the daemons whose programs exist, and say which are missing.
# (A resource file naming other programs is checked by the agent itself,
# which stops with its message when one cannot be started.)
options=()
if [ ! -x "$home/bin/lum" ]; then
  echo "run: the director program $home/bin/lum is missing (not built yet); starting without the director (-x)"
  options+=(-x)
fi
if [ ! -x "$home/bin/bax" ]; then
  echo "run: the repository service program $home/bin/bax is missing (not built yet); starting without it (-q)"
  options+=(-q)
fi

# The director's client port: the LUM_SDK line of the resource file.
sdk_line=$(grep -v '#' "$conf" | grep '^LUM_SDK:' | head -n 1 || true)
sdk_port=$(echo "$sdk_line" | cut -d: -f2)
sdk_host=$(echo "$sdk_line" | cut -d: -f3)
sdk_host=${sdk_host:-localhost}
wait_seconds=${KELO_RUN_WAIT:-60}
if ! [[ "$wait_seconds" =~ ^[0-9]+$ ]]; then
  echo "run: KELO_RUN_WAIT must be a number of seconds, not \"$wait_seconds\"" >&2
  exit 1
fi
director_log=$home/logs/lum.$(hostname).log

port_accepts() {
  timeout 2 bash -c "exec 3<>/dev/tcp/$sdk_host/$sdk_port" 2>/dev/null
}

agent_pid=
# The processes of this stack: those whose program path lies in the stack
# folder (the agent starts each daemon and service from bin/) and those of
# the agent's own session (it runs in a session of its own).
stack_pids() {
  local dir pid argv0 stat fields
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    [ "$pid" = "$$" ] && continue
    [ -r "$dir/stat" ] || continue
    argv0=
    { IFS= read -r -d '' argv0 < "$dir/cmdline"; } 2>/dev/null || true
    if [[ "$argv0" == "$home"/* ]]; then echo "$pid"; continue; fi
    if [ -n "$agent_pid" ] && { IFS= read -r stat < "$dir/stat"; } 2>/dev/null; then
      read -r -a fields <<< "${stat##*) }"
      if [ "${fields[3]:-}" = "$agent_pid" ]; then echo "$pid"; fi
    fi
  done
}

agent_alive() {
  [ -n "$agent_pid" ] && kill -0 "$agent_pid" 2>/dev/null
}

wait_agent_gone() {
  local deadline=$((SECONDS + $1))
  while agent_alive && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
  ! agent_alive
}

# The folder's processes are this run's to end unless another agent holds
# the folder (one that took it while this run's agent was refused).
folder_is_ours() {
  flock -n "$lock_file" true 2>/dev/null && return 0
  [ -n "$agent_pid" ] && [ "$(lock_holder)" = "$agent_pid" ]
}

# Whether a process runs the stack's program bin/<name>.
program_runs() {
  local dir argv0
  for dir in /proc/[0-9]*; do
    argv0=
    { IFS= read -r -d '' argv0 < "$dir/cmdline"; } 2>/dev/null || true
    [ "$argv0" = "$home/bin/$1" ] && return 0
  done
  return 1
}

# Ends what is left: SIGTERM, up to 5 s to go, then SIGKILL.
end_remaining() {
  local pids deadline
  folder_is_ours || return 0
  pids=$(stack_pids)
  [ -z "$pids" ] && return 0
  kill -TERM $pids 2>/dev/null || true
  deadline=$((SECONDS + 5))
  while [ -n "$(stack_pids)" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
  pids=$(stack_pids)
  if [ -n "$pids" ]; then kill -KILL $pids 2>/dev/null || true; fi
  wait "$agent_pid" 2>/dev/null || true
}

# The orderly stop: the agent's stop command (the agent stops the director,
# which shuts its applications down, then the rest of the stack), at most
# 30 s for the agent to exit, then whatever is left ended.
stop_stack() {
  local deadline
  trap '' INT TERM
  if agent_alive; then
    echo "run: stopping the director"
    KELO_HOME=$home "$build/solo/agent/localagent" -slocal -c "$conf" > /dev/null 2>&1 || true
    deadline=$((SECONDS + 30))
    while agent_alive && program_runs lum && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
    echo "run: stopping the agent"
    wait_agent_gone 30 || echo "run: the agent did not stop within 30 s; ending its processes"
  fi
  end_remaining
}

# Ctrl-C or SIGTERM at any point: the agent stops on SIGTERM, and what is
# left is ended.
interrupted() {
  trap '' INT TERM
  echo
  echo "run: interrupted; stopping the stack"
  if agent_alive; then
    kill -TERM "$agent_pid" 2>/dev/null || true
    wait_agent_gone 30 || true
  fi
  end_remaining
  echo "run: the stack has stopped"
  exit 130
}
trap interrupted INT TERM

if [ -n "$sdk_port" ] && port_accepts; then
  echo "run: the director's client port $sdk_host:$sdk_port is already taken by another process (is a stack running?); see $conf" >&2
  exit 1
fi

echo "run: stack folder $home; agent log in $home/logs"
# The agent takes the folder's lock from here on.
exec 9>&-
setsid "$build/solo/agent/localagent" "${options[@]}" -c "$conf" &
agent_pid=$!
# A failure this script did not foresee (set -e: the work folder cannot be
# written, for one) stops what it started too.
stop_on_failure() {
  local code=$?
  trap - EXIT
  if [ "$code" != 0 ]; then stop_stack; fi
  exit "$code"
}
trap stop_on_failure EXIT

# Waits for the agent to end and puts its exit status into $status (249:
# the lock refused it, another run took the folder in the meantime, whose
# stack is left alone). A trapped signal ends the wait into its handler.
wait_agent_status() {
  status=0
  wait "$agent_pid" 2>/dev/null || status=$?
}

# The director's client port accepting connections, once this run's agent
# holds the folder, means the stack can take a client: the first connect
# starts the session manager and, through it, the instance managers and
# services.
folder_in_use_status=249
deadline=$((SECONDS + wait_seconds))
until [ "$(lock_holder)" = "$agent_pid" ] && [ -n "$sdk_port" ] && port_accepts; do
  if ! agent_alive || [ "$SECONDS" -ge "$deadline" ]; then
    if agent_alive; then
      echo "run: the director's client port $sdk_host:$sdk_port did not accept connections within $wait_seconds s" >&2
      echo "run: read the director's log $director_log and the agent's log in $home/logs" >&2
    else
      wait_agent_status
      if [ "$status" = "$folder_in_use_status" ]; then
        echo "run: another stack took the stack folder $home first; this run started nothing" >&2
        exit 1
      fi
      echo "run: the agent ended (status $status) before the director's client port $sdk_host:$sdk_port accepted connections" >&2
      if [ -s "$director_log" ]; then
        echo "run: read the director's log $director_log and the agent's log in $home/logs" >&2
      else
        # The director never started (the agent's port taken, for one): the
        # agent said why on standard error.
        echo "run: the director did not start; the agent's reason is above, its log in $home/logs" >&2
      fi
    fi
    stop_stack
    exit 1
  fi
  sleep 0.2
done

# The diagnostic run, as a user would start it: no options, the default
# credential file, the report on the terminal (and kept to read its count).
report=$(mktemp "$home/work/.vorping-report.XXXXXX")
set +e
# Run from the stack's work folder: the client's own log (api.<host>.log,
# without a logging file of the stack's) stays in the stack folder.
(cd "$home/work" && "$home/bin/vorping") | tee "$report"
set -e
completed=
if grep -q '^Number of tasks completed: 20$' "$report"; then completed=1; fi
rm -f "$report"

if [ -n "$serve" ]; then
  echo "run: the stack keeps running (KELO_HOME=$home $home/bin/vorping runs the diagnostic client again); Ctrl-C stops it and every process it started"
  # An orderly stop (keloclose, localagent -slocal) ends the agent with 0.
  wait_agent_status
  while agent_alive; do wait_agent_status; done
  end_remaining
  if [ "$status" = 0 ]; then
    echo "run: the stack was stopped on request"
    exit 0
  fi
  echo "run: the agent ended with status $status; the stack has stopped (see $home/logs)"
  exit 1
fi

stop_stack
if [ -n "$completed" ]; then
  echo "run: the stack has stopped; the diagnostic run completed its 20 tasks"
  exit 0
fi
echo "run: the stack has stopped; the diagnostic run did not complete its 20 tasks (see the report above and $home/logs)"
exit 1
