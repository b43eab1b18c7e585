#!/usr/bin/env bash
# Builds the Debian package from the build folder, unpacks it into a scratch root and runs the
# programs from there.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb=$(ls "$scratch"/out/orvel_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6serialport6 libqt6widgets6 libqt6multimedia6 libavformat libavcodec libswresample libebur128 \
               fonts-noto-cjk qt6-translations-l10n; do
  [[ "$depends" == *"$package"* ]] || { echo "no dependency on $package: $depends"; exit 1; }
done
dpkg -x "$deb" "$scratch/root"
for file in usr/bin/orvel usr/bin/orvelctl usr/bin/orvel-module-sim usr/lib/orvel/orvel-convert.so usr/lib/orvel/orvelctl-sound.so \
            usr/share/applications/orvel.desktop usr/share/icons/hicolor/scalable/apps/orvel.svg \
            usr/share/doc/orvel/copyright; do
  [ -e "$scratch/root/$file" ] || { echo "missing $file"; exit 1; }
done
# What the package is for, below its one-line summary.
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || { echo "no extended description"; exit 1; }
help=$("$scratch/root/usr/bin/orvelctl" --help)
[[ "$help" == "Usage: orvelctl COMMAND"* ]] || { echo "orvelctl --help: $help"; exit 1; }
"$scratch/root/usr/bin/orvel-module-sim" --help >/dev/null
# The installed programs find the conversion plug-in beside them.
sox -n -r 22050 -c 2 "$scratch/tone.flac" synth 0.5 sine 440
"$scratch/root/usr/bin/orvelctl" convert --out "$scratch/bin" "$scratch/tone.flac" >/dev/null \
  || { echo "the installed orvelctl does not convert a FLAC"; exit 1; }
[ -s "$scratch/bin/tone.bin" ] || { echo "no image from the installed orvelctl"; exit 1; }
echo "package installs and runs"
