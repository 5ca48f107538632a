#!/usr/bin/env bash
# Runs the tests that drive the whole Windows program under Wine as a player
# does (tests/whole_program/).
set -euo pipefail
GS_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$GS_ROOT/scripts/setup/wine_env.sh"
cd "$GS_ROOT/tests/whole_program"
# Not exec: the shell must live on to run wine_env.sh's exit trap, which stops
# the Wine processes and the Xvfb that it may have started.
/usr/bin/python3 -m pytest -q -p no:cacheprovider "$@"
