#!/usr/bin/env bash
# Starts the internet-radio servers of the tests on 127.0.0.1 and prints the environment that names
# them (eval "$(scripts/radio-up.sh DIR)"); scripts/radio-down.sh DIR stops them.
#  - icecast2 with a configuration of its own in DIR (free ports, its own log folder, never the
#    system service), fed by ffmpeg from a generated tone on /live.mp3 (ICY titles every 8 KiB) and
#    /live.ogg; scripts/radio-title.sh DIR MOUNT TITLE changes the song on air;
#  - a plain HTTP server on DIR/www: station.pls, station.m3u, remote.pls (a local path and a
#    file:// entry among web ones), named.pls/.m3u/.xspf (a title of each format), self.pls (its
#    own served link) and tone.mp3, a file played as it downloads; /listen?of=FILE&as=TYPE serves
#    FILE as TYPE (radio-http.py).
set -euo pipefail
dir=${1:?usage: radio-up.sh DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
"$here/radio-down.sh" "$dir" >/dev/null 2>&1 || true
mkdir -p "$dir/log" "$dir/www"

# A port below the kernel's range for outgoing connections, so that no client's socket takes it
# while a test has the servers down, and none it can bind now.
free_port() {
  python3 - <<'PY'
import random, socket
low = int(open("/proc/sys/net/ipv4/ip_local_port_range").read().split()[0])
for port in random.sample(range(10000, low), 400):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
    except OSError:
        continue
    finally:
        s.close()
    print(port)
    break
else:
    raise SystemExit("radio-up: no free port")
PY
}
# Waits until CHECK succeeds while the process PID lives: a server that died is told at once, and a
# slow machine is given a minute.
wait_for() { # WHAT PID CHECK...
  local what=$1 pid=$2; shift 2
  for _ in $(seq 1 600); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || { echo "radio-up: $what ended before it answered" >&2; return 1; }
    sleep 0.1
  done
  "$@" || { echo "radio-up: $what did not answer within a minute" >&2; return 1; }
}
answers() { curl -s -o /dev/null --max-time 5 "$1"; }
# RORIZU_RADIO_PORTS=keep starts a set that was stopped again on the ports it had.
if [ "${RORIZU_RADIO_PORTS:-}" = keep ] && [ -s "$dir/icecast.port" ] && [ -s "$dir/http.port" ]; then
  ice_port=$(cat "$dir/icecast.port")
  http_port=$(cat "$dir/http.port")
else
  ice_port=$(free_port)
  http_port=$(free_port)
  while [ "$http_port" = "$ice_port" ]; do http_port=$(free_port); done
fi
password=rorizu-test

# icecast2 will not run as root: as root it binds, then becomes the package's own user, which
# must be able to write its log folder.
owner=""
if [ "$(id -u)" -eq 0 ]; then
  owner="<security><chroot>0</chroot><changeowner><user>icecast2</user><group>icecast</group></changeowner></security>"
  chown icecast2:icecast "$dir/log"
  # ...and reach it: a private temporary folder is its owner's alone.
  chmod a+x "$dir"
fi
cat >"$dir/icecast.xml" <<XML
<icecast>
  <location>127.0.0.1</location>
  <admin>rorizu@localhost</admin>
  <limits>
    <clients>100</clients><sources>4</sources><queue-size>524288</queue-size>
    <client-timeout>30</client-timeout><header-timeout>15</header-timeout><source-timeout>10</source-timeout>
    <burst-on-connect>1</burst-on-connect><burst-size>65536</burst-size>
  </limits>
  <authentication>
    <source-password>$password</source-password>
    <relay-password>$password</relay-password>
    <admin-user>admin</admin-user><admin-password>$password</admin-password>
  </authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>$ice_port</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <mount type="normal"><mount-name>/live.mp3</mount-name><mp3-metadata-interval>8192</mp3-metadata-interval></mount>
  <fileserve>0</fileserve>
  <paths>
    <basedir>/usr/share/icecast2</basedir>
    <logdir>$dir/log</logdir>
    <webroot>/usr/share/icecast2/web</webroot>
    <adminroot>/usr/share/icecast2/admin</adminroot>
  </paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel></logging>
  $owner
</icecast>
XML
# The feeds: a tone in real time; the Vorbis one at a fixed rate, since a pure tone otherwise
# comes so small that playbin buffers for many seconds.
feed() { # MOUNT PIDFILE ENCODER-ARGS...
  local mount=$1 pidfile=$2; shift 2
  nohup ffmpeg -nostdin -hide_banner -loglevel error -re -f lavfi -i "sine=frequency=440:sample_rate=44100" -ac 2 \
    "$@" -ice_name "Rorizu Test FM" -ice_description "A tone for the tests from $dir" \
    "icecast://source:$password@127.0.0.1:$ice_port$mount" >"$dir/$pidfile.log" 2>&1 &
  echo $! >"$dir/$pidfile.pid"
}
# A mount answers 200 once its feed is connected; the stream itself never ends, so only its status.
status() { curl -s -o /dev/null -w '%{http_code}' --max-time 1 "$1" || true; }
fed() { [ "$(status "http://127.0.0.1:$ice_port/$1")" = 200 ]; }
streaming() {
  nohup icecast2 -c "$dir/icecast.xml" >"$dir/icecast.out" 2>&1 &
  echo $! >"$dir/icecast.pid"
  wait_for icecast2 "$(cat "$dir/icecast.pid")" answers "http://127.0.0.1:$ice_port/" || return 1
  feed /live.mp3 feed-mp3 -c:a libmp3lame -b:a 128k -content_type audio/mpeg -f mp3
  feed /live.ogg feed-ogg -c:a libvorbis -b:a 128k -minrate 128k -maxrate 128k -content_type application/ogg -f ogg
  wait_for "the feed of /live.mp3" "$(cat "$dir/feed-mp3.pid")" fed live.mp3 &&
    wait_for "the feed of /live.ogg" "$(cat "$dir/feed-ogg.pid")" fed live.ogg &&
    wait_for "icecast2's admin" "$(cat "$dir/icecast.pid")" "$here/radio-title.sh" "$dir" /live.mp3 "First Song" >/dev/null
}
echo "$ice_port" >"$dir/icecast.port"
echo "$http_port" >"$dir/http.port"
# icecast2 2.4.4 here now and then dies of a segmentation fault in its first moments (about 1 start
# in 20); a set whose server died is started again.
for try in 1 2 3 4 5; do
  streaming && break
  cat "$dir/icecast.out" "$dir"/feed-*.log >&2 2>/dev/null || true
  "$here/radio-down.sh" "$dir" >/dev/null 2>&1
  [ "$try" = 5 ] && { echo "radio-up: icecast2 did not stay up in 5 starts" >&2; exit 1; }
  echo "radio-up: starting icecast2 again" >&2
done
# A listener that comes before the burst is full gets a short one and takes many seconds to sound.
sleep 5

base="http://127.0.0.1:$ice_port"
printf '[playlist]\nNumberOfEntries=1\nFile1=%s/live.mp3\nTitle1=Rorizu Test FM\nLength1=-1\nVersion=2\n' "$base" \
  >"$dir/www/station.pls"
printf '#EXTM3U\n#EXTINF:-1,Rorizu Test FM (Ogg)\n%s/live.ogg\n' "$base" >"$dir/www/station.m3u"
printf '[playlist]\nNumberOfEntries=3\nFile1=/etc/passwd\nFile2=file:///etc/hostname\nFile3=%s/live.mp3\nVersion=2\n' \
  "$base" >"$dir/www/remote.pls"
# Each format's title for a station, unlike the icy-name its server gives it.
printf '[playlist]\nNumberOfEntries=1\nFile1=%s/live.mp3\nTitle1=Станция из PLS\nVersion=2\n' "$base" >"$dir/www/named.pls"
printf '#EXTM3U\n#EXTINF:-1,Станция из M3U\n%s/live.mp3\n' "$base" >"$dir/www/named.m3u"
printf '<?xml version="1.0"?>\n<playlist version="1" xmlns="http://xspf.org/ns/0/"><trackList><track><location>%s/live.ogg</location><title>Станция из XSPF</title></track></trackList></playlist>\n' \
  "$base" >"$dir/www/named.xspf"
# A link served as a playlist that lists that same link: read once, never again.
printf '[playlist]\nNumberOfEntries=1\nFile1=http://127.0.0.1:%s/listen?of=self.pls&as=audio%%2Fx-scpls\nVersion=2\n' \
  "$http_port" >"$dir/www/self.pls"
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=20" -ac 2 \
  -c:a libmp3lame -b:a 128k "$dir/www/tone.mp3"
# /listen?of=FILE&as=TYPE serves a file as any media type, as a station's link without an extension.
nohup python3 "$here/radio-http.py" "$dir/www" "$http_port" >"$dir/http.log" 2>&1 &
echo $! >"$dir/http.pid"
wait_for "the HTTP server" "$(cat "$dir/http.pid")" answers "http://127.0.0.1:$http_port/station.pls" ||
  { cat "$dir/http.log" >&2; exit 1; }
echo "export RORIZU_ICECAST='$base' RORIZU_HTTP='http://127.0.0.1:$http_port' RORIZU_RADIO_DIR='$dir'"
