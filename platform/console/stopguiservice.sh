#!/bin/sh
# Stand-in for the web console server's stop script, which the local agent
# runs from this folder when it shuts the stack down. There is no console
# server in this build: the agent ends the start script's process itself.
echo "web console stand-in: nothing to stop (folder $(pwd))"
