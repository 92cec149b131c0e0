#!/usr/bin/env bash
# Installs what the console needs to build, run and test. Idempotent: quick when everything is there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

pkgs=(
  build-essential cmake ninja-build ccache pkg-config
  clang libclang-rt-14-dev lld
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-svg-dev qt6-httpserver-dev
  qt6-webengine-dev qt6-image-formats-plugins qt6-l10n-tools libqt6svg6
  qtkeychain-qt6-dev libsecret-1-dev
  libgl-dev libxkbcommon-dev libfontconfig-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  gnome-keyring dbus dbus-x11 libsecret-tools
  fonts-noto-color-emoji woff2
  nodejs npm qrencode xvfb xauth xdotool libxcb-xtest0-dev
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# node and npm may come from outside Debian's packages on some machines; accept those as they are.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Fonts, the icon font and the socket.io server used by tests and the local backend.
if [ -f "$here/package-lock.json" ]; then
  stamp="$here/node_modules/.install-stamp"
  if [ ! -f "$stamp" ] || [ "$here/package-lock.json" -nt "$stamp" ]; then
    (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
    touch "$stamp"
  fi
fi
