#!/usr/bin/env bash
# Installs what is missing, builds, and runs the single-host stack: the local
# agent in the foreground, with the director, the repository service and the
# web console when their programs exist. Ctrl-C (or SIGTERM) stops the agent
# and every process it started; an orderly stop that first runs the stop
# programs is, from another terminal:
#   KELO_HOME=<stack-folder> build/solo/agent/localagent -slocal -c <stack-folder>/conf/rud_resource.conf
# Usage: scripts/run.sh [stack-folder]   (default: $KELO_HOME, else $HOME/.kelo)
# With RUN_LAYOUT_ONLY=1 it only lays out the stack folder from the build as
# it is (no installation, no build, no agent), as the stack's tests do.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
layout_only=${RUN_LAYOUT_ONLY:-}
if [ -z "$layout_only" ]; then "$here/scripts/setup.sh" "$build"; fi

home=${1:-${KELO_HOME:-$HOME/.kelo}}
console_bin=gui/1.2/tomcat/bin
mkdir -p "$home/conf" "$home/logs" "$home/work" "$home/bin" "$home/$console_bin"
home=$(cd "$home" && pwd)
export KELO_HOME=$home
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
link_program vorexec "$build/SDK/tools/vorexec/CLI/vorexec"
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
# The web console's start and stop scripts: the stand-ins, unless the folder holds its own.
for script in startguiservice.sh stopguiservice.sh; do
  if [ ! -e "$home/$console_bin/$script" ]; then
    cp "$here/platform/console/$script" "$home/$console_bin/"
  fi
done

if [ ! -e "$conf" ]; then
  echo "run: writing the default resource file $conf"
  cat > "$conf" <<'CONF'
# Resource file of the single-host stack. A line with a hash sign anywhere is skipped.
# AGENT:<agent port>:<host>:<session managers>:<instance managers>:<host type>:<CPU factor>
AGENT:17870:localhost:4:8:Linux64:1.0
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

# The users file with its default administrator, made once: the password is
# printed here, on standard output only, and kept nowhere.
"$build/platform/guard/keloguard" init-admin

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

echo "run: stack folder $home; agent log in $home/logs"
exec "$build/solo/agent/localagent" "${options[@]}" -c "$conf"
