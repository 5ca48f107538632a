#!/usr/bin/env bash
# Times a 1 GiB download by the program's HTTP client (the Windows build under
# Wine, tools/http_bench) beside curl, against one local nginx, over HTTP and
# over HTTPS (TLS 1.2, one cipher for both clients), and prints the
# throughput ratios (goal: 1.0 or better). Also prints the peak memory of a
# 1 GiB download against a 1 MiB one, and the CPU time the client uses while
# a stalled transfer waits 10 s (goal: under 0.2 s).
# Installs what is missing and builds the client in a tree of its own first.
#   RUNS            downloads of each kind, the fastest counts (default 5)
#   WINE_BUILD_DIR  x86_64 Windows build tree (default build/bench-win64)
set -euo pipefail
GS_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
RUNS=${RUNS:-5}
source "$GS_ROOT/scripts/bench/bench_setup.sh"
bench_build win64 http_bench trust_root
source "$GS_ROOT/scripts/setup/wine_env.sh"

BENCH="$WINE_BUILD_DIR/tools/http_bench/http_bench.exe"

work=$(mktemp -d /tmp/gs_bench.XXXXXX)
chmod 755 "$work"
server_pids=()
cleanup() {
  local pid
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap 'cleanup; [ -n "${GS_XVFB_PID:-}" ] && kill $GS_XVFB_PID 2>/dev/null; true' EXIT

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# The files: 1 GiB and 1 MiB of bytes that do not repeat in short cycles.
mkdir -p "$work/www"
head -c $((1024 * 1024)) /dev/urandom > "$work/www/1m.bin"
for _ in $(seq 1024); do cat "$work/www/1m.bin"; done > "$work/www/1g.bin"

# A CA of the benchmark's own and nginx's certificate from it; the CA is
# trusted by curl through --cacert and by our client in this Wine prefix only.
mkdir -p "$work/tls"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$work/tls/ca.key" \
  -out "$work/tls/ca.pem" -days 2 -subj "/CN=game starter benchmark CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$work/tls/server.key" \
  -out "$work/tls/server.csr" -subj /CN=127.0.0.1 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:127.0.0.1\nextendedKeyUsage=serverAuth\n' > "$work/tls/server.ext"
openssl x509 -req -in "$work/tls/server.csr" -CA "$work/tls/ca.pem" -CAkey "$work/tls/ca.key" -CAcreateserial \
  -days 2 -extfile "$work/tls/server.ext" -out "$work/tls/server.pem" 2>/dev/null
"$WINE" "$WINE_BUILD_DIR/tests/whole_program/trust_root.exe" "Z:$(echo "$work/tls/ca.pem" | tr / '\\')"
TLS_CIPHER=ECDHE-ECDSA-AES128-GCM-SHA256

port=$(free_port)
tls_port=$(free_port)
{
  bench_nginx_conf_head "$work"
  cat <<CONF
  sendfile on;
  tcp_nopush on;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
  }
  server {
    listen 127.0.0.1:$tls_port ssl;
    root $work/www;
    ssl_certificate $work/tls/server.pem;
    ssl_certificate_key $work/tls/server.key;
    ssl_protocols TLSv1.2;
    ssl_ciphers $TLS_CIPHER;
  }
}
CONF
} > "$work/nginx.conf"
mkdir -p "$work/tmp"
nginx -p "$work" -c "$work/nginx.conf" &
server_pids+=($!)
for _ in $(seq 50); do
  curl -s -o /dev/null "http://127.0.0.1:$port/1m.bin" && break
  sleep 0.1
done

win_path() { echo "Z:${1//\//\\}"; }
field() { sed -n "s/^\(.* \)\{0,1\}$1=\([^ ]*\).*/\2/p"; }

# The downloads are written to memory (tmpfs) so that the disk's write-back
# does not blur the figures; curl and our client take turns, and the fastest
# run of each counts. Our client's time is that of its get operation, without
# Wine's start-up; curl's is its whole transfer.
sink=$(mktemp -d /dev/shm/gs_bench.XXXXXX)
trap 'cleanup; rm -rf "$sink"; [ -n "${GS_XVFB_PID:-}" ] && kill $GS_XVFB_PID 2>/dev/null; true' EXIT
best_curl=""
best_ours=""
cpu_ours=""
peak_1g=""
rss_1g=""
for _ in $(seq "$RUNS"); do
  t=$(curl -s -o "$sink/curl.out" -w '%{time_total}' "http://127.0.0.1:$port/1g.bin")
  size=$(stat -c %s "$sink/curl.out")
  rm -f "$sink/curl.out"
  [ "$size" = $((1024 * 1024 * 1024)) ] || { echo "curl got $size bytes" >&2; exit 1; }
  best_curl=$(echo "$t ${best_curl:-$t}" | awk '{print ($1 < $2) ? $1 : $2}')

  out=$(/usr/bin/time -v -o "$work/time.txt" "$WINE" "$BENCH" "http://127.0.0.1:$port/1g.bin" "$(win_path "$sink/ours.out")")
  cmp -s "$sink/ours.out" "$work/www/1g.bin" || { echo "our client's file differs: $out" >&2; exit 1; }
  rm -f "$sink/ours.out"
  t=$(echo "$out" | field seconds)
  peak_1g=$(echo "$out" | field peak_working_set)
  rss_1g=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  if [ -z "$best_ours" ] || awk -v a="$t" -v b="$best_ours" 'BEGIN { exit !(a < b) }'; then
    best_ours=$t
    cpu_ours=$(echo "$out" | field cpu_seconds)
  fi
done

# The same over HTTPS.
best_curl_tls=""
best_ours_tls=""
cpu_ours_tls=""
peak_1g_tls=""
for _ in $(seq "$RUNS"); do
  t=$(curl -s --cacert "$work/tls/ca.pem" --tlsv1.2 --tls-max 1.2 --ciphers "$TLS_CIPHER" -o "$sink/curl.out" \
      -w '%{time_total}' "https://127.0.0.1:$tls_port/1g.bin")
  size=$(stat -c %s "$sink/curl.out")
  rm -f "$sink/curl.out"
  [ "$size" = $((1024 * 1024 * 1024)) ] || { echo "curl got $size bytes over https" >&2; exit 1; }
  best_curl_tls=$(echo "$t ${best_curl_tls:-$t}" | awk '{print ($1 < $2) ? $1 : $2}')

  out=$("$WINE" "$BENCH" "https://127.0.0.1:$tls_port/1g.bin" "$(win_path "$sink/ours.out")")
  cmp -s "$sink/ours.out" "$work/www/1g.bin" || { echo "our client's file differs over https: $out" >&2; exit 1; }
  rm -f "$sink/ours.out"
  t=$(echo "$out" | field seconds)
  peak_1g_tls=$(echo "$out" | field peak_working_set)
  if [ -z "$best_ours_tls" ] || awk -v a="$t" -v b="$best_ours_tls" 'BEGIN { exit !(a < b) }'; then
    best_ours_tls=$t
    cpu_ours_tls=$(echo "$out" | field cpu_seconds)
  fi
done
out=$("$WINE" "$BENCH" "https://127.0.0.1:$tls_port/1m.bin" "$(win_path "$sink/ours.out")")
cmp -s "$sink/ours.out" "$work/www/1m.bin" || { echo "our client's 1 MiB file differs over https: $out" >&2; exit 1; }
peak_1m_tls=$(echo "$out" | field peak_working_set)

out=$(/usr/bin/time -v -o "$work/time.txt" "$WINE" "$BENCH" "http://127.0.0.1:$port/1m.bin" "$(win_path "$sink/ours.out")")
cmp -s "$sink/ours.out" "$work/www/1m.bin" || { echo "our client's 1 MiB file differs: $out" >&2; exit 1; }
peak_1m=$(echo "$out" | field peak_working_set)
rss_1m=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")

# A stalled transfer: the server sends the header and a few bytes, then
# nothing; the client is aborted after 10 s.
stall_port=$(free_port)
/usr/bin/python3 - "$stall_port" "$work/stall.ready" <<'PY' &
import socket, sys, time
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", int(sys.argv[1])))
listener.listen(1)
open(sys.argv[2], "w").close()
connection, _ = listener.accept()
connection.recv(65536)
connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nfirst")
time.sleep(60)
PY
server_pids+=($!)
for _ in $(seq 100); do [ -e "$work/stall.ready" ] && break; sleep 0.1; done
out=$(/usr/bin/time -f 'process_cpu=%U+%S' -o "$work/time.txt" "$WINE" "$BENCH" "http://127.0.0.1:$stall_port/stall" "$(win_path "$work/stall.out")" 10 2>/dev/null || true)
stall_process=$(sed -n 's/process_cpu=//p' "$work/time.txt")
stall_cpu=$(echo "$out" | field cpu_seconds)
stall_wall=$(echo "$out" | field seconds)
stall_bytes=$(echo "$out" | field bytes)

mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
echo "1 GiB download over loopback from nginx (best of $RUNS):"
echo "  curl:        ${best_curl} s ($(awk -v t="$best_curl" 'BEGIN { printf "%.0f", 1024 / t }') MiB/s)"
echo "  our client:  ${best_ours} s ($(awk -v t="$best_ours" 'BEGIN { printf "%.0f", 1024 / t }') MiB/s, Windows build under Wine; CPU ${cpu_ours} s)"
echo "  throughput ratio (our client / curl): $(awk -v c="$best_curl" -v o="$best_ours" 'BEGIN { printf "%.2f", c / o }')"
echo "1 GiB download over HTTPS (TLS 1.2, $TLS_CIPHER) from the same nginx (best of $RUNS):"
echo "  curl:        ${best_curl_tls} s ($(awk -v t="$best_curl_tls" 'BEGIN { printf "%.0f", 1024 / t }') MiB/s)"
echo "  our client:  ${best_ours_tls} s ($(awk -v t="$best_ours_tls" 'BEGIN { printf "%.0f", 1024 / t }') MiB/s, Schannel under Wine; CPU ${cpu_ours_tls} s)"
echo "  throughput ratio over HTTPS (our client / curl): $(awk -v c="$best_curl_tls" -v o="$best_ours_tls" 'BEGIN { printf "%.2f", c / o }')"
echo "  peak working set: 1 GiB $(mib "$peak_1g_tls") MiB, 1 MiB $(mib "$peak_1m_tls") MiB"
echo "Peak memory of our client:"
echo "  1 GiB: working set $(mib "$peak_1g") MiB, Wine process max RSS $(awk -v k="$rss_1g" 'BEGIN { printf "%.1f", k / 1024 }') MiB"
echo "  1 MiB: working set $(mib "$peak_1m") MiB, Wine process max RSS $(awk -v k="$rss_1m" 'BEGIN { printf "%.1f", k / 1024 }') MiB"
echo "Stalled transfer (${stall_bytes} body bytes, then silence; aborted after 10 s):"
echo "  CPU ${stall_cpu} s of the get operation over ${stall_wall} s (goal under 0.2 s)"
echo "  whole Wine process, start-up included: user+sys ${stall_process} s"
