# Shared by scripts/run and scripts/test: installs the Debian packages the build needs
# when any is missing, and configures and builds one build folder.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Packages for building and testing everything: the engine's, and for the forms layer
# Qt 6 Widgets, the DejaVu fonts its tests draw with and the shell's open (xdg-open).
BASE_PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev libicu-dev libsqlite3-dev
               qt6-base-dev fonts-dejavu-core xdg-utils)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null 2>&1; then sudo "$@"; else
    echo "Installing packages needs root or sudo: $*" >&2; return 1; fi
}

ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build_tree <folder> <cmake options...>; VELLUM_JOBS limits the parallel jobs (default: every core).
build_tree() {
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "${VELLUM_JOBS:-$(nproc)}"
}
