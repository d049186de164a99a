#!/usr/bin/env bash
# Installs the Debian packages the build needs when any is missing, then configures and builds.
# Usage: scripts/setup.sh [--fuzz] [build-dir [cmake-option...]]   (default: build)
#   --fuzz   the fuzz targets' build (scripts/fuzz.sh): clang and libFuzzer as well, the build
#            configured with clang and KELO_FUZZ, and only the fuzz targets built
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
fuzz=0
if [ "${1:-}" = --fuzz ]; then
  fuzz=1
  shift
fi
build=${1:-$here/build}
shift $(($# > 0 ? 1 : 0))

packages=(
  g++ cmake ninja-build ccache pkg-config mold python3
  libace-dev libace-ssl-dev libssl-dev liblog4cxx-dev libxerces-c-dev
  libicu-dev icu-devtools gsoap libgsoap-dev libxml2-dev libxml2-utils python3-zeep zlib1g-dev
  libgtest-dev libgmock-dev
  libx11-dev xvfb x11-apps
  openjdk-17-jdk-headless
  graphviz
  openssl
  iproute2 util-linux
  libpam0g-dev
  libcpp-httplib-dev
  chromium
  python3-distributed
)
if [ "$fuzz" = 1 ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing missing Debian packages: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: not root; install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # Builds of several clones (CI's among them) share the cache: at the default 5 GB it evicts
  # what the next clone would reuse. A larger limit already set (or none, 0) is kept.
  wanted=20G
  current=$(ccache -k max_size)
  if [ "$(numfmt --from=iec "$current")" != 0 ] &&
     [ "$(numfmt --from=iec "$current")" -lt "$(numfmt --from=iec "$wanted")" ]; then
    echo "setup: raising the compiler cache's size limit from $current to $wanted"
    ccache --max-size="$wanted" >/dev/null
  fi
fi

options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
targets=()
if [ "$fuzz" = 1 ]; then
  options+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKELO_FUZZ=ON)
  targets=(--target fuzz_targets)
fi
echo "setup: configuring in $build"
cmake -S "$here" -B "$build" "${generator[@]}" "${launcher[@]}" "${options[@]}" "$@" >/dev/null
echo "setup: building"
cmake --build "$build" -j "${BUILD_JOBS:-$(nproc)}" "${targets[@]}"
