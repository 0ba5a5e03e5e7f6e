#!/usr/bin/env bash
# Builds the Debian package into build-package/ (tavrino_VERSION_ARCH.deb)
# with Debian's hardening flags; prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Debian's flags without -g: the package ships stripped programs anyway.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS | sed 's/\(^\| \)-g\( \|$\)/ /') $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTAVRINO_TESTS=OFF -DTAVRINO_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build build-package -j "${TAVRINO_JOBS:-$(nproc)}"
(cd build-package && cpack -G DEB >/dev/null)
ls -1 "$PWD"/build-package/tavrino_*.deb
