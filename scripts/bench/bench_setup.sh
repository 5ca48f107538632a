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
