#!/usr/bin/env bash
# Resuming a broken download: a 1 GiB file whose first transfer breaks after
# 900 MiB (a cutting relay in front of nginx closes the connection there),
# fetched by the program (the Windows build under Wine, a real DLD line of a
# real run, which continues within the run) and by curl (a second call with
# "-C -"), and the bytes nginx sent for each counted from its access log.
# Prints the bytes fetched after the break (goal: the 124 MiB left and at
# most 1 MiB more) and the
# program's figure against curl's.
# Installs what is missing and builds the program in a tree of its own first.
#   BENCH_PORT      the relay's port; nginx takes the next one (default 52490)
#   WINE_BUILD_DIR  x86_64 Windows build tree (default build/bench-win64)
set -euo pipefail
GS_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$GS_ROOT"
BENCH_PORT=${BENCH_PORT:-52490}
NGINX_PORT=$((BENCH_PORT + 1))
source scripts/bench/bench_setup.sh
base_url=http://127.0.0.1:$BENCH_PORT
echo "building game_starter window_driver in $WINE_BUILD_DIR"
GS_BUILD_DIR=$WINE_BUILD_DIR GS_BUILD_TARGETS="game_starter window_driver" scripts/setup/build.sh win64 \
  -DGS_UPDATE_BASE_URL=$base_url -DGS_SERVICE_SITE_URL=$base_url/ -DGS_PUBLISHER_KEY= >/dev/null
source scripts/setup/wine_env.sh

work=$(mktemp -d /tmp/gs_resume.XXXXXX)
chmod 755 "$work"
pids=()
trap 'for p in "${pids[@]}"; do kill $p 2>/dev/null; done; rm -rf "$work"; /usr/lib/wine/wineserver -k 2>/dev/null; [ -z "${GS_XVFB_PID:-}" ] || kill $GS_XVFB_PID 2>/dev/null; true' EXIT

mkdir -p "$work/www/qzd/updates/1.0" "$work/www/files" "$work/tmp" "$work/game" "$work/curl"
head -c $((1024 * 1024)) /dev/urandom >"$work/1m.bin"
for _ in $(seq 1024); do cat "$work/1m.bin"; done >"$work/www/files/big.bin"
{
  bench_nginx_conf_head "$work"
  cat <<CONF
  log_format sent '\$request_uri \$status \$bytes_sent';
  server {
    listen 127.0.0.1:$NGINX_PORT;
    root $work/www;
    access_log $work/access.log sent;
    sendfile on;
  }
}
CONF
} >"$work/nginx.conf"
nginx -p "$work" -c "$work/nginx.conf" &
pids+=($!)
/usr/bin/python3 scripts/bench/cutting_relay.py --listen "$BENCH_PORT" --to "$NGINX_PORT" \
  --path /files/big.bin --cut-after $((900 << 20)) &
pids+=($!)
for _ in $(seq 50); do
  curl -s -o /dev/null "http://127.0.0.1:$NGINX_PORT/files/" && break
  sleep 0.1
done

GS_WIN64_BUILD=$WINE_BUILD_DIR /usr/bin/python3 scripts/bench/resume_runs.py --work "$work" --base-url "$base_url" \
  --program "$WINE_BUILD_DIR/app/game_starter.exe"
