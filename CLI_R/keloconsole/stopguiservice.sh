#!/bin/sh
# Stop script of the web console server, run by the local agent from this
# folder when it shuts the stack down: it asks the server named in
# work/console.pid to stop (SIGTERM), when that process is the console.
home=${KELO_HOME:-$(cd "$(dirname "$0")/../../../.." && pwd)}
pidfile="$home/work/console.pid"
if [ ! -r "$pidfile" ]; then
  echo "web console: no server to stop (no $pidfile)"
  exit 0
fi
pid=$(cat "$pidfile")
case "$pid" in
  ''|*[!0-9]*) echo "web console: $pidfile holds no process id" >&2; exit 1 ;;
esac
if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" != keloconsole ]; then
  echo "web console: the process $pid of $pidfile is not the console; nothing stopped"
  exit 0
fi
kill -TERM "$pid"
