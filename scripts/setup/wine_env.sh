# Sourced by the scripts that run Windows builds under Wine. Gives them a
# throwaway Wine prefix inside the build tree (created once per build tree)
# and an X display: the current one, or a private Xvfb on a free display.
#   WINE_BUILD_DIR  build tree of the x86_64 Windows build (default build/win64)
# Exports WINE, WINEPREFIX, WINEDEBUG, DISPLAY; starts Xvfb when needed and
# stops it when the sourcing shell exits.

GS_ROOT=${GS_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
WINE_BUILD_DIR=${WINE_BUILD_DIR:-$GS_ROOT/build/win64}
export WINE=/usr/lib/wine/wine64
export WINEPREFIX=${WINEPREFIX:-$WINE_BUILD_DIR/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

gs_start_xvfb() {
  local display
  for display in $(seq 90 140); do
    [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ] && continue
    Xvfb :$display -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    GS_XVFB_PID=$!
    for _ in $(seq 50); do
      [ -e /tmp/.X11-unix/X$display ] && break
      sleep 0.1
    done
    if kill -0 $GS_XVFB_PID 2>/dev/null; then
      export DISPLAY=:$display GS_OWN_XVFB=:$display
      # Under `set -e` a failing command in this trap would become the
      # script's exit status: a wineserver that already ended on its own
      # must not turn a passing run into a failed one.
      trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; kill $GS_XVFB_PID 2>/dev/null || true' EXIT
      return 0
    fi
  done
  echo "could not start Xvfb" >&2
  return 1
}

# A shell that sources this again under one that started Xvfb keeps that one.
if [ -z "${DISPLAY:-}" ] || { [ -n "${GS_FORCE_XVFB:-}" ] && [ -z "${GS_OWN_XVFB:-}" ]; }; then
  gs_start_xvfb
fi

if [ ! -f "$WINEPREFIX/.game-starter-ready" ]; then
  mkdir -p "$WINEPREFIX"
  "$WINE" wineboot --init >/dev/null 2>&1
  # Wine draws the window frames itself, so that screenshots under Xvfb
  # (which has no window manager) show caption and borders.
  "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
  touch "$WINEPREFIX/.game-starter-ready"
fi
