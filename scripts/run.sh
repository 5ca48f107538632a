#!/usr/bin/env bash
# The program's main job on a fresh Debian machine, as root: installs what is
# missing, makes a demo publisher key pair (build/demo-keys, once), builds the
# Windows program in signed mode with its public key (update server: the demo
# server on 127.0.0.1:50080) and the demo game, starts the demo update server,
# which publishes signed update information, and then the game starter under
# Wine in a fresh work folder, build/run.
# With a display ($DISPLAY) the window opens there: press the start button
# and watch a whole update run; close the window to end. Without one it runs
# on a private Xvfb, plays one whole demo run by itself (start, Yes, OK) and
# saves a screenshot of it to build/artifacts/run.png.
# It builds only what it runs, and prints at its end how long it took, from
# its start (installs included).
set -euo pipefail
started=$(date +%s.%N)
GS_ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$GS_ROOT"

seconds_since_start() {
  echo "$(date +%s.%N) $started" | awk '{printf "%.1f", $1 - $2}'
}

scripts/setup/install_deps.sh
demo_keys=$GS_ROOT/build/demo-keys
scripts/setup/make_publisher_key.sh "$demo_keys" demo_publisher
# The program, the demo game, the publishing tool that the demo server runs
# and the window driver that plays the run without a display; Wine makes its
# prefix meanwhile.
GS_BUILD_TARGETS="game_starter demo_game publish_upinfo window_driver" scripts/setup/build.sh win64 \
  -DGS_UPDATE_BASE_URL=http://127.0.0.1:50080 -DGS_SERVICE_SITE_URL=http://127.0.0.1:50080/ \
  -DGS_PUBLISHER_KEY="$demo_keys/demo_publisher_public.pem" &
build_pid=$!
source scripts/setup/wine_env.sh
wait $build_pid

work_dir=$GS_ROOT/build/run
rm -rf "$work_dir"
mkdir -p "$work_dir" build/artifacts

# Every Wine process of the session runs in one locale: the first one brings
# up Wine's services, which set the prefix's user locale to their own.
if [ -z "${GS_OWN_XVFB:-}" ]; then program_lang=${LANG:-ja_JP.UTF-8}; else program_lang=ja_JP.UTF-8; fi

server_log=$GS_ROOT/build/demo_server.log
rm -f "$server_log"
LANG=$program_lang LC_ALL=$program_lang /usr/bin/python3 -u scripts/demo/demo_server.py --folder build/demo --key "$demo_keys/demo_publisher_private.pem" \
  > >(tee "$server_log") 2>&1 &
server_pid=$!
# Replaces the trap of wine_env.sh, so it does that one's work too.
trap 'kill $server_pid 2>/dev/null; /usr/lib/wine/wineserver -k 2>/dev/null; [ -z "${GS_XVFB_PID:-}" ] || kill $GS_XVFB_PID 2>/dev/null' EXIT
for _ in $(seq 300); do
  grep -qx ready "$server_log" 2>/dev/null && break
  kill -0 $server_pid 2>/dev/null || { echo "the demo update server did not start (is port 50080 taken?)" >&2; exit 1; }
  sleep 0.1
done
grep -qx ready "$server_log" || { echo "the demo update server did not get ready" >&2; exit 1; }

echo "ready to start the game starter $(seconds_since_start) s after the start of run.sh"
if [ -z "${GS_OWN_XVFB:-}" ]; then
  cp build/win64/app/game_starter.exe "$work_dir/"
  echo "starting the game starter on $DISPLAY: press 最新版取得＆ゲーム開始！, then はい(&Y); close its window to end"
  LANG=$program_lang "$WINE" "Z:${work_dir//\//\\}\\game_starter.exe"
else
  echo "no display: playing one demo run on a private Xvfb ($DISPLAY)"
  /usr/bin/python3 scripts/demo/drive_demo.py "$work_dir" build/artifacts/run.png
fi
echo "run.sh took $(seconds_since_start) s in all"
