#!/usr/bin/env bash
# Installs what the build needs on Debian 12 (only what is missing) and fetches
# the bundled fonts from npm at pinned versions into .deps/fonts.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build ccache pkg-config git ca-certificates lld
  clang clang-14 libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-svg-dev qt6-pdf-dev qt6-tools-dev qt6-l10n-tools libgl-dev
  qcoro-qt6-dev
  libssl-dev zlib1g-dev libzip-dev libdeflate-dev libpq-dev libgmp-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev googletest
  libsimdjson-dev
  poppler-utils xvfb xauth fontconfig fonts-dejavu-core
  postgresql-15 postgresql-client-15
  woff2 python3-fonttools
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then
    echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  # Another program (an update at boot, a software centre) may hold the
  # package manager's lock: wait for it, bounded, instead of failing at once.
  wait_s="${TOVINEL_APT_WAIT:-600}"
  lock=(-o "DPkg::Lock::Timeout=$wait_s")
  echo "setup: if another program is installing packages, waiting up to $wait_s s for it to finish"
  apt-get "${lock[@]}" update -qq
  # The server package must not start a cluster of its own; tests start theirs.
  if [[ " ${missing[*]} " == *" postgresql-15 "* ]] && [[ ! -e /usr/sbin/policy-rc.d ]]; then
    printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d && chmod +x /usr/sbin/policy-rc.d
    trap 'rm -f /usr/sbin/policy-rc.d' EXIT
  fi
  if ! apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "setup: installing failed; if another program still holds the package manager, let it finish and run this again" >&2
    exit 1
  fi
fi

"$root/scripts/fetch-fonts.sh"
