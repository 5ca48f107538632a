#!/usr/bin/env bash
# Times two ways to a server of the program's HTTP client (the Windows build
# under Wine, tools/http_bench), against one local nginx:
#  1. the time to the first byte of a small file fetched through "localhost"
#     whose first address, ::1, is silent (a listener that never accepts,
#     its one place in the queue taken, so that connections to it wait
#     unanswered), against the same fetch when ::1 answers (goal: within
#     0.5 s of it);
#  2. the throughput of a 1 GiB download through Debian's tinyproxy, set as
#     the system's proxy in the Wine prefix as Internet Options keeps it,
#     against the same download directly (goal: within 10 %), with curl's
#     figures through the same proxy beside it and tinyproxy's CPU time:
#     tinyproxy copies every byte through one thread of its own, which
#     bounds what any client gets through it. The same again through nginx
#     as a relay for plain requests (it takes the absolute form that a proxy
#     gets), whose copying costs less, against the relay addressed as the
#     server itself: the same copying without the proxy's part in the
#     client (goal: within 10 % too).
# localhost must name ::1 and 127.0.0.1 (Debian's /etc/hosts does); run as
# root, the script adds the line for ::1 when it is missing and restores the
# file at the end.
# Installs what is missing and builds the client in a tree of its own first.
#   RUNS            downloads of each kind, the fastest counts (default 5)
#   WINE_BUILD_DIR  x86_64 Windows build tree (default build/bench-win64)
set -euo pipefail
GS_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
RUNS=${RUNS:-5}
source "$GS_ROOT/scripts/bench/bench_setup.sh"
bench_build win64 http_bench
source "$GS_ROOT/scripts/setup/wine_env.sh"

BENCH="$WINE_BUILD_DIR/tools/http_bench/http_bench.exe"
PY=/usr/bin/python3

work=$(mktemp -d /tmp/gs_bench.XXXXXX)
chmod 755 "$work"
sink=$(mktemp -d /dev/shm/gs_bench.XXXXXX)
server_pids=()
hosts_saved=""
proxy_set=""
win_path() { echo "Z:${1//\//\\}"; }
field() { sed -n "s/^\(.* \)\{0,1\}$1=\([^ ]*\).*/\2/p"; }

# The current user's proxy settings: the values of Internet Settings and the
# DefaultConnectionSettings that WinHTTP reads (version 0x46, a counter, the
# flags 1 direct + 2 fixed proxy, then proxy, bypass list and auto-config
# URL, each after its length). With no argument: the settings removed.
proxy_settings() {
  "$PY" - "$work/proxy.reg" "${1:-}" <<'PY'
import struct, sys
path, proxy = sys.argv[1], sys.argv[2]
key = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
def counted(text):
    return struct.pack("<I", len(text)) + text.encode("ascii")
if proxy:
    blob = struct.pack("<III", 0x46, 1, 0x1 | 0x2) + counted(proxy) + counted("") + counted("") + bytes(28)
    values = ['"ProxyEnable"=dword:00000001', f'"ProxyServer"="{proxy}"', '"ProxyOverride"=""',
              "", f"[{key}\\Connections]", '"DefaultConnectionSettings"=hex:' + ",".join(f"{b:02x}" for b in blob)]
else:
    values = ['"ProxyEnable"=-', '"ProxyServer"=-', '"ProxyOverride"=-', "",
              f"[{key}\\Connections]", '"DefaultConnectionSettings"=-']
with open(path, "w", encoding="ascii", newline="\r\n") as out:
    out.write("REGEDIT4\n\n" + f"[{key}]\n" + "\n".join(values) + "\n")
PY
  "$WINE" reg import "$(win_path "$work/proxy.reg")" >/dev/null 2>&1
}

cleanup() {
  local pid
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "$proxy_set" ] && proxy_settings
  [ -n "$hosts_saved" ] && cat "$hosts_saved" > /etc/hosts
  rm -rf "$work" "$sink"
  [ -n "${GS_XVFB_PID:-}" ] && kill $GS_XVFB_PID 2>/dev/null
  true
}
trap cleanup EXIT

# localhost: ::1 and 127.0.0.1.
if ! getent ahosts localhost | grep -q '^::1 '; then
  if [ "$(id -u)" != 0 ]; then
    echo "localhost has no ::1 in /etc/hosts; run as root to add it for the run" >&2
    exit 1
  fi
  hosts_saved=$work/hosts
  cp /etc/hosts "$hosts_saved"
  [ -z "$(tail -c 1 /etc/hosts)" ] || echo >> /etc/hosts
  echo "::1 localhost ip6-localhost ip6-loopback" >> /etc/hosts
fi

# A port free on ::1 and on 127.0.0.1 alike.
free_port() {
  "$PY" - <<'PY'
import socket
while True:
    with socket.socket(socket.AF_INET6) as v6, socket.socket() as v4:
        v6.bind(("::1", 0))
        port = v6.getsockname()[1]
        try:
            v4.bind(("127.0.0.1", port))
        except OSError:
            continue
        print(port)
        break
PY
}

mkdir -p "$work/www"
head -c 1024 /dev/urandom > "$work/www/small.bin"
head -c $((1024 * 1024)) /dev/urandom > "$work/www/1m.bin"
for _ in $(seq 1024); do cat "$work/www/1m.bin"; done > "$work/www/1g.bin"

live_port=$(free_port)     # nginx on ::1 and 127.0.0.1
silent_port=$(free_port)   # nginx on 127.0.0.1, the silent listener on ::1
proxy_port=$(free_port)    # tinyproxy on 127.0.0.1
relay_port=$(free_port)    # nginx as a relay for plain requests
{
  bench_nginx_conf_head "$work"
  cat <<CONF
  sendfile on;
  tcp_nopush on;
  server {
    listen 127.0.0.1:$live_port;
    listen [::1]:$live_port;
    listen 127.0.0.1:$silent_port;
    root $work/www;
  }
  # A relay for plain requests in absolute form, as a proxy gets them.
  server {
    listen 127.0.0.1:$relay_port;
    access_log $work/relay.log;
    location / {
      proxy_pass http://127.0.0.1:$live_port;
      proxy_buffers 16 1m;
      proxy_busy_buffers_size 2m;
      proxy_max_temp_file_size 0;
    }
  }
}
CONF
} > "$work/nginx.conf"
mkdir -p "$work/tmp"
nginx -p "$work" -c "$work/nginx.conf" &
server_pids+=($!)

"$PY" - "$silent_port" "$work/silent.ready" <<'PY' &
import socket, sys, time
listener = socket.socket(socket.AF_INET6)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("::1", int(sys.argv[1])))
listener.listen(0)
filler = socket.create_connection(("::1", int(sys.argv[1])))  # takes the one place
open(sys.argv[2], "w").close()
time.sleep(3600)
PY
server_pids+=($!)

cat > "$work/tinyproxy.conf" <<CONF
Port $proxy_port
Listen 127.0.0.1
Timeout 600
MaxClients 16
LogFile "$work/tinyproxy.log"
LogLevel Connect
Allow 127.0.0.1
CONF
tinyproxy -d -c "$work/tinyproxy.conf" >/dev/null 2>&1 &
proxy_pid=$!
server_pids+=($proxy_pid)

for _ in $(seq 50); do
  curl -s -o /dev/null "http://127.0.0.1:$live_port/small.bin" &&
    curl -s -o /dev/null -x "http://127.0.0.1:$proxy_port" "http://127.0.0.1:$live_port/small.bin" &&
    [ -e "$work/silent.ready" ] && break
  sleep 0.1
done
# The silent address really is: a connection to it gets no answer.
if curl -s -o /dev/null --connect-timeout 1 "http://[::1]:$silent_port/small.bin"; then
  echo "the silent listener answered" >&2
  exit 1
fi

# 1. The first byte through localhost, ::1 answering or silent.
best() { echo "$1 ${2:-$1}" | awk '{print ($1 < $2) ? $1 : $2}'; }
best_live=""
best_silent=""
for _ in $(seq "$RUNS"); do
  for kind in live silent; do
    port_var=${kind}_port
    out=$("$WINE" "$BENCH" "http://localhost:${!port_var}/small.bin" "$(win_path "$sink/small.out")")
    cmp -s "$sink/small.out" "$work/www/small.bin" || { echo "the small file differs ($kind): $out" >&2; exit 1; }
    rm -f "$sink/small.out"
    t=$(echo "$out" | field first_byte_seconds)
    if [ "$kind" = live ]; then best_live=$(best "$t" "$best_live"); else best_silent=$(best "$t" "$best_silent"); fi
  done
done

# 2. 1 GiB directly, then through each proxy set as the system's proxy;
# curl beside our client each time.
# tinyproxy's CPU seconds so far (all its threads).
proxy_cpu() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$proxy_pid/stat"; }
big=$((1024 * 1024 * 1024))
# fetch ours|curl PROXY [PORT]: the seconds of one download of the 1 GiB
# file from nginx's port PORT (by default the one that serves it itself),
# through PROXY ("" for none), checked.
fetch() {
  local who=$1 proxy=$2 url=http://127.0.0.1:${3:-$live_port}/1g.bin out
  if [ "$who" = curl ]; then
    curl -s ${proxy:+-x "http://$proxy"} -o "$sink/got.out" -w '%{time_total}' "$url"
  else
    out=$("$WINE" "$BENCH" ${proxy:+--system-proxy} "$url" "$(win_path "$sink/got.out")")
    echo "$out" | field seconds
  fi
  cmp -s "$sink/got.out" "$work/www/1g.bin" || { echo "$who got another file (proxy ${proxy:-none})" >&2; return 1; }
  rm -f "$sink/got.out"
}
# Directly, and from the relay addressed as the server itself (the same
# copying as through it as a proxy).
best_direct="" best_curl_direct="" best_at_relay="" best_curl_at_relay=""
for _ in $(seq "$RUNS"); do
  t=$(fetch curl "")
  best_curl_direct=$(best "$t" "$best_curl_direct")
  t=$(fetch ours "")
  best_direct=$(best "$t" "$best_direct")
  t=$(fetch curl "" "$relay_port")
  best_curl_at_relay=$(best "$t" "$best_curl_at_relay")
  t=$(fetch ours "" "$relay_port")
  best_at_relay=$(best "$t" "$best_at_relay")
done
declare -A best_ours best_curl
best_proxied_cpu=""
for proxy in tinyproxy relay; do
  address=127.0.0.1:$relay_port
  if [ $proxy = tinyproxy ]; then address=127.0.0.1:$proxy_port; fi
  proxy_settings "$address"
  proxy_set=1
  for _ in $(seq "$RUNS"); do
    t=$(fetch curl "$address")
    best_curl[$proxy]=$(best "$t" "${best_curl[$proxy]:-}")
    cpu_before=$(proxy_cpu)
    t=$(fetch ours "$address")
    if [ -z "${best_ours[$proxy]:-}" ] || awk -v a="$t" -v b="${best_ours[$proxy]}" 'BEGIN { exit !(a < b) }'; then
      best_ours[$proxy]=$t
      if [ $proxy = tinyproxy ]; then
        best_proxied_cpu=$(awk -v a="$cpu_before" -v b="$(proxy_cpu)" 'BEGIN { printf "%.2f", b - a }')
      fi
    fi
  done
done
proxy_settings
proxy_set=""
# Each of our client's downloads through tinyproxy passed it (curl asks with
# HTTP/1.1, our client with HTTP/1.0), and through nginx's relay too.
passed=$(grep -c "Request (file descriptor [0-9]*): GET http://127.0.0.1:$live_port/1g.bin HTTP/1.0" "$work/tinyproxy.log" || true)
[ "$passed" = "$RUNS" ] || { echo "$passed of our client's $RUNS downloads went through tinyproxy" >&2; exit 1; }
relayed=$(grep -c '"GET http://127.0.0.1:[0-9]*/1g.bin HTTP/1.0"' "$work/relay.log" || true)
[ "$relayed" = "$RUNS" ] || { echo "$relayed of our client's $RUNS downloads went through the relay" >&2; exit 1; }

ms() { awk -v s="$1" 'BEGIN { printf "%.0f", s * 1000 }'; }
rate() { awk -v t="$1" 'BEGIN { printf "%.0f", 1024 / t }'; }
extra=$(awk -v a="$best_silent" -v b="$best_live" 'BEGIN { printf "%.3f", a - b }')
echo "Time to the first byte of a 1 KiB file through localhost (best of $RUNS):"
echo "  ::1 answers:           $(ms "$best_live") ms"
echo "  ::1 silent, 127.0.0.1: $(ms "$best_silent") ms"
echo "  extra time: $(ms "$extra") ms; ratio to the goal (0.5 s): $(awk -v e="$extra" 'BEGIN { printf "%.2f", e / 0.5 }') (goal: 1.0 or less)"
ratio() { awk -v fast="$1" -v slow="$2" 'BEGIN { printf "%.2f", fast / slow }'; }
echo "1 GiB download from nginx over loopback (best of $RUNS):"
echo "  directly:                 our client ${best_direct} s ($(rate "$best_direct") MiB/s), curl ${best_curl_direct} s ($(rate "$best_curl_direct") MiB/s)"
echo "  through tinyproxy:        our client ${best_ours[tinyproxy]} s ($(rate "${best_ours[tinyproxy]}") MiB/s), curl ${best_curl[tinyproxy]} s ($(rate "${best_curl[tinyproxy]}") MiB/s)"
echo "  throughput ratio through tinyproxy / directly: our client $(ratio "$best_direct" "${best_ours[tinyproxy]}") (goal: 0.90 or more), curl $(ratio "$best_curl_direct" "${best_curl[tinyproxy]}")"
echo "  our client / curl, both through tinyproxy: $(ratio "${best_curl[tinyproxy]}" "${best_ours[tinyproxy]}")"
echo "  tinyproxy's CPU time in our client's fastest download through it: ${best_proxied_cpu} s of ${best_ours[tinyproxy]} s"
echo "  through nginx as a relay:  our client ${best_ours[relay]} s ($(rate "${best_ours[relay]}") MiB/s), curl ${best_curl[relay]} s ($(rate "${best_curl[relay]}") MiB/s)"
echo "  from the relay as server:  our client ${best_at_relay} s ($(rate "$best_at_relay") MiB/s), curl ${best_curl_at_relay} s ($(rate "$best_curl_at_relay") MiB/s)"
echo "  throughput ratio through the relay / directly: our client $(ratio "$best_direct" "${best_ours[relay]}"), curl $(ratio "$best_curl_direct" "${best_curl[relay]}")"
echo "  throughput ratio through the relay as a proxy / from it as the server: our client $(ratio "$best_at_relay" "${best_ours[relay]}") (goal: 0.90 or more), curl $(ratio "$best_curl_at_relay" "${best_curl[relay]}")"
