#!/usr/bin/env bash
# Set up what is missing, build Marblo and its data, and start the game.
# Arguments go to the game, for example: ./run.sh --mobile
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh" build
exec "$root/build/marblo" "$@"
