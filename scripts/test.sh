#!/usr/bin/env bash
# Every test, on a fresh Debian machine as root: installs what is missing,
# builds the native tree and both Windows trees, runs the native unit tests
# (with AddressSanitizer and UndefinedBehaviorSanitizer), checks the Windows
# executables' imports, then runs the Windows test programs and the tests
# that drive the real window under Wine.
set -euo pipefail
GS_ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$GS_ROOT"

scripts/setup/install_deps.sh

# The layers keep their direction: includes and links point down only.
python3 scripts/checks/check_layers.py "$GS_ROOT"

scripts/setup/build.sh native
ctest --test-dir build/native --output-on-failure -j2

# The update server address of the tested build; GS_TEST_PORT lets two
# checkouts run their tests side by side.
test_base=http://127.0.0.1:${GS_TEST_PORT:-50080}
scripts/setup/build.sh win64 -DGS_UPDATE_BASE_URL=$test_base -DGS_SERVICE_SITE_URL=$test_base/ -DGS_PUBLISHER_KEY=
# The same program in signed mode, with a test publisher key that openssl
# makes once per build tree; the tests sign with its private half.
signed_dir=$GS_ROOT/build/win64-signed
scripts/setup/make_publisher_key.sh "$signed_dir/test-keys" test_publisher
GS_BUILD_DIR=$signed_dir GS_BUILD_TARGETS=game_starter scripts/setup/build.sh win64 \
  -DGS_UPDATE_BASE_URL=$test_base -DGS_SERVICE_SITE_URL=$test_base/ \
  -DGS_PUBLISHER_KEY="$signed_dir/test-keys/test_publisher_public.pem"
scripts/setup/build.sh win32
scripts/checks/check_imports.sh build/win64/app/game_starter.exe build/win32/app/game_starter.exe \
  build/win64-signed/app/game_starter.exe

# One private X display and one Wine prefix for all the Wine tests.
export GS_FORCE_XVFB=${GS_FORCE_XVFB:-1}
source scripts/setup/wine_env.sh
scripts/testing/run_wine_gtests.sh
scripts/testing/run_wine_pytests.sh
echo "all tests passed"
