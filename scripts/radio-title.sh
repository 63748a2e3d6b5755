#!/usr/bin/env bash
# Sets the song on air of a mount of the servers radio-up.sh started in DIR, as a station's
# software does: icecast's admin metadata update.
set -euo pipefail
dir=${1:?usage: radio-title.sh DIR MOUNT TITLE}
mount=${2:?usage: radio-title.sh DIR MOUNT TITLE}
title=${3:?usage: radio-title.sh DIR MOUNT TITLE}
port=$(cat "$dir/icecast.port" 2>/dev/null || sed -n 's:.*<port>\([0-9]*\)</port>.*:\1:p' "$dir/icecast.xml")
curl -sf --max-time 5 -u admin:rorizu-test -G "http://127.0.0.1:$port/admin/metadata" \
  --data-urlencode "mount=$mount" --data-urlencode mode=updinfo --data-urlencode "song=$title"
