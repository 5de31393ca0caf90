#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
#   scripts/run.sh              start on the current display
#   TOVINEL_XVFB=1 scripts/run.sh   start on a virtual display (no screen needed)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-release"

"$root/scripts/setup-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVINEL_TESTS=OFF >/dev/null
cmake --build "$build" --target tovinel

program="$build/src/app/tovinel"
if [[ "${TOVINEL_XVFB:-}" == 1 ]]; then
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$program"
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display is available here, so the window cannot be shown."
  echo "Run it on a virtual display instead:"
  echo "  TOVINEL_XVFB=1 $root/scripts/run.sh"
  exit 1
fi
exec "$program"
