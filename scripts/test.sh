#!/usr/bin/env bash
# Every test, on a fresh Debian machine as root: installs what is missing,
# builds the native tree, the Windows test trees and the release trees, runs
# the native unit tests (with AddressSanitizer and UndefinedBehaviorSanitizer),
# checks the Windows executables' imports and the release programs' size and
# stripping, then runs the Windows test programs and the tests that drive the
# real window under Wine.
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
# makes once per build tree; the tests sign with its private half. It has a
# publisher's own title and version too (tests/whole_program/harness.py
# names them), which the tests find in its caption and version resource.
signed_dir=$GS_ROOT/build/win64-signed
scripts/setup/make_publisher_key.sh "$signed_dir/test-keys" test_publisher
GS_BUILD_DIR=$signed_dir GS_BUILD_TARGETS=game_starter scripts/setup/build.sh win64 \
  -DGS_UPDATE_BASE_URL=$test_base -DGS_SERVICE_SITE_URL=$test_base/ \
  -DGS_PUBLISHER_KEY="$signed_dir/test-keys/test_publisher_public.pem" \
  -DGS_WINDOW_TITLE="「星の旅」Star Trip & Co.'s 100%" -DGS_VERSION=02.10.3
# What a publisher ships, for 64-bit and 32-bit Windows: the program and the
# publishers' tools, optimised and stripped, each with its debug information
# beside it. The 32-bit tree is the one that shows that i686 builds.
scripts/setup/build.sh release64
scripts/setup/build.sh release32
shipped=()
for tree in release64 release32; do
  shipped+=(build/$tree/app/game_starter.exe build/$tree/tools/sha1fp.exe build/$tree/tools/publish_upinfo/publish_upinfo.exe)
done
scripts/checks/check_imports.sh build/win64/app/game_starter.exe build/win64-signed/app/game_starter.exe "${shipped[@]}"
/usr/bin/python3 scripts/checks/check_release.py "${shipped[@]}"

# One private X display and one Wine prefix for all the Wine tests.
export GS_FORCE_XVFB=${GS_FORCE_XVFB:-1}
source scripts/setup/wine_env.sh
scripts/testing/run_wine_gtests.sh
scripts/testing/run_wine_pytests.sh
echo "all tests passed"
