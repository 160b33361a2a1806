#!/usr/bin/env bash
# Builds the Debian package into build/ (tarvo_<version>_<arch>.deb), after scripts/setup.sh has
# installed what is missing and built the program. The package installs under /usr; its library
# dependencies come from dpkg-shlibdeps (plus the libraries opened at run time, named in packaging/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cd build
rm -f tarvo_*.deb
cpack -G DEB
ls "$PWD"/tarvo_*.deb
