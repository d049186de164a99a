#!/usr/bin/env bash
# Places an application's profile among a stack folder's enabled profiles,
# where the director's registry loads it at start: a copy of the sample with
# an ApplicationProfileGuid of its own, readable by the stack's user only.
# Once a profile of that name lies in any status folder (edited, moved or
# disabled since), it is left as it is.
# Usage: scripts/add-profile.sh <stack-folder> <profile sample>
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <stack-folder> <profile sample>" >&2
  exit 1
fi
home=$1
sample=$2
name=$(basename "$sample")

for existing in "$home"/profiles/*/"$name"; do
  if [ -e "$existing" ]; then exit 0; fi
done

enabled=$home/profiles/enabled
mkdir -p "$enabled"
guid=$(cat /proc/sys/kernel/random/uuid)
umask 077
partial=$(mktemp "$enabled/.$name.XXXXXX")
trap 'rm -f "$partial"' EXIT
# The GUID is the document element's first child.
awk -v guid="$guid" '
  { print }
  !done && /^[[:space:]]*<Profile[[:space:]>]/ { print "  <ApplicationProfileGuid>" guid "</ApplicationProfileGuid>"; done = 1 }
  END { if (!done) exit 1 }
' "$sample" > "$partial"
chmod 0600 "$partial"
mv "$partial" "$enabled/$name"
trap - EXIT
echo "add-profile: placed $enabled/$name"
