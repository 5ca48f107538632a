#!/usr/bin/env bash
# The program's main job on a fresh Debian machine, as root: installs what is
# missing, builds the Windows program and starts it under Wine. With a display
# ($DISPLAY) the window opens there until you close it; without one it runs on
# a private Xvfb and a screenshot is saved to build/artifacts/run.png.
set -euo pipefail
GS_ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$GS_ROOT"

scripts/install_deps.sh
scripts/build.sh win64
source scripts/wine_env.sh

work_dir=$GS_ROOT/build/run
mkdir -p "$work_dir" build/artifacts
cp build/win64/app/game_starter.exe "$work_dir/"

if [ -z "${GS_OWN_XVFB:-}" ]; then
  echo "starting the game starter on $DISPLAY; close its window to end"
  LANG=${LANG:-ja_JP.UTF-8} "$WINE" "Z:${work_dir//\//\\}\\game_starter.exe"
else
  LANG=ja_JP.UTF-8 "$WINE" "Z:${work_dir//\//\\}\\game_starter.exe" &
  sleep 8
  import -window root build/artifacts/run.png
  echo "screenshot saved to build/artifacts/run.png"
  /usr/lib/wine/wineserver -k
fi
