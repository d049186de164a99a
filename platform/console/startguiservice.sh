#!/bin/sh
# Stand-in for the web console server's start script. There is no web console
# server in this build yet: this script only says so and then stays running
# until it is ended, so the local agent can start and stop it like the real one.
echo "web console stand-in: no console server in this build (port ${WEBGUI_SERVICE_PORT:-unset}, folder $(pwd))"
exec sleep infinity
