# Sourced by the benchmarks first: installs what they need when it is
# missing (the build and Wine as for the tests, and nginx, hyperfine, curl,
# time, bc) and names the build trees they build for themselves, so that a
# benchmark never rebuilds or reconfigures a tree that the tests use.
#   NATIVE_BUILD_DIR  native build tree (default build/bench-native)
#   WINE_BUILD_DIR    x86_64 Windows build tree (default build/bench-win64;
#                     its Wine prefix is that tree's own, as for the tests)
# bench_build native|win64 TARGET...  builds only those targets in that tree.

GS_ROOT=${GS_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
NATIVE_BUILD_DIR=${NATIVE_BUILD_DIR:-$GS_ROOT/build/bench-native}
WINE_BUILD_DIR=${WINE_BUILD_DIR:-$GS_ROOT/build/bench-win64}

"$GS_ROOT/scripts/setup/install_deps.sh" bench

# bench_nginx_conf_head WORK prints the start of an nginx configuration that
# keeps its pid, log and temporary files in WORK (WORK/tmp must exist before
# nginx starts), up to its open http block: the caller adds its own settings
# and servers and closes the block.
bench_nginx_conf_head() {
  local work=$1
  cat <<CONF
worker_processes 1;
daemon off;
user root;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $work/tmp;
  proxy_temp_path $work/tmp;
  fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp;
  scgi_temp_path $work/tmp;
CONF
}

bench_build() {
  local tree=$1 build_dir
  shift
  case "$tree" in
    native) build_dir=$NATIVE_BUILD_DIR ;;
    win64) build_dir=$WINE_BUILD_DIR ;;
    *) echo "unknown benchmark tree $tree" >&2; return 2 ;;
  esac
  echo "building $* in $build_dir"
  GS_BUILD_DIR=$build_dir GS_BUILD_TARGETS="$*" "$GS_ROOT/scripts/setup/build.sh" "$tree" >/dev/null
}

# bench_window_run_setup: for the benchmarks that drive the program's window
# through an update run from nginx. Builds the program, the tests' window
# driver and wine_floor (the system's own cost for the same files) in
# WINE_BUILD_DIR for the update server on 127.0.0.1:$GS_TEST_PORT,
# sets up Wine, makes the work folder $work (with www/ and tmp/) and removes
# it, nginx ($nginx_pid, once started) and Wine on exit.
bench_window_run_setup() {
  local base=http://127.0.0.1:$GS_TEST_PORT
  echo "building game_starter, window_driver and wine_floor in $WINE_BUILD_DIR"
  GS_BUILD_DIR=$WINE_BUILD_DIR GS_BUILD_TARGETS="game_starter window_driver wine_floor" \
    "$GS_ROOT/scripts/setup/build.sh" win64 -DGS_UPDATE_BASE_URL=$base -DGS_SERVICE_SITE_URL=$base/ \
    -DGS_PUBLISHER_KEY= >/dev/null
  source "$GS_ROOT/scripts/setup/wine_env.sh"
  work=$(mktemp -d /tmp/gs_bench.XXXXXX)
  chmod 755 "$work"
  mkdir -p "$work/www" "$work/tmp"
  nginx_pid=
  trap bench_window_run_cleanup EXIT
}

bench_window_run_cleanup() {
  [ -z "$nginx_pid" ] || kill "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -z "${GS_XVFB_PID:-}" ] || kill "$GS_XVFB_PID" 2>/dev/null || true
}

# bench_free_port prints a free TCP port of the loopback address.
bench_free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# bench_connection_counting_nginx PORT [SETTING...] starts nginx serving
# $work/www on 127.0.0.1:PORT, logging each request's connection number to
# $work/access.log, with the http settings given; sets nginx_pid.
bench_connection_counting_nginx() {
  local port=$1
  shift
  {
    bench_nginx_conf_head "$work"
    echo "  log_format connections '\$connection';"
    echo "  keepalive_requests 100000;"
    local setting
    for setting in "$@"; do echo "  $setting"; done
    cat <<CONF
  server {
    listen 127.0.0.1:$port;
    root $work/www;
    access_log $work/access.log connections;
  }
}
CONF
  } > "$work/nginx.conf"
  nginx -p "$work" -c "$work/nginx.conf" &
  nginx_pid=$!
}
