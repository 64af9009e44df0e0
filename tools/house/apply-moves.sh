#!/usr/bin/env bash
# Replays the house moves (tools/house/moves.txt) on a checkout: moves the files that are
# still in their old places, rewrites the includes and the path mentions in CMake files,
# Markdown and tools. Usage: tools/house/apply-moves.sh [--dry-run] [CHECKOUT]
set -euo pipefail
exec python3 "$(dirname "$0")/apply_moves.py" "$@"
