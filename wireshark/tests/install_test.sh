#!/usr/bin/env bash
# install_test.sh BUILD SCRATCH: cmake --install with prefix /usr puts the
# plugin into the folder where Wireshark reads the plugins of its version.
set -euo pipefail
build=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
DESTDIR="$scratch/root" cmake --install "$build" --component Wireshark --prefix /usr >/dev/null
expected="$scratch/root$(pkg-config --variable=plugindir wireshark)/epan/velline.so"
installed=$(cd "$scratch/root" && find . -type f)
if [ ! -f "$expected" ] || [ "$installed" != "./${expected#"$scratch/root/"}" ]; then
  echo "expected only $expected, installed:" >&2
  echo "$installed" >&2
  exit 1
fi
