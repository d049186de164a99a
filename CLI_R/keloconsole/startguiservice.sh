#!/bin/sh
# Start script of the web console server, run by the local agent from the
# stack folder's gui/1.2/tomcat/bin with the console port in
# WEBGUI_SERVICE_PORT. The server takes the script's place, so the agent's
# record of the console is the server itself.
home=${KELO_HOME:-$(cd "$(dirname "$0")/../../../.." && pwd)}
export KELO_HOME="$home"
exec "$home/bin/keloconsole"
