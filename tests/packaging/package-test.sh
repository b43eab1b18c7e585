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
for package in libqt6serialport6 libqt6widgets6 libqt6multimedia6 libavformat libavcodec libswresample libebur128 libespeak-ng \
               fonts-noto-cjk qt6-translations-l10n; do
  [[ "$depends" == *"$package"* ]] || { echo "no dependency on $package: $depends"; exit 1; }
done
dpkg -x "$deb" "$scratch/root"
for file in usr/bin/orvel usr/bin/orvelctl usr/bin/orvel-module-sim usr/lib/orvel/plugins/orvel-convert.so usr/lib/orvel/plugins/orvelctl-sound.so usr/lib/orvel/plugins/orvel-speech.so \
            usr/share/applications/orvel.desktop usr/share/icons/hicolor/scalable/apps/orvel.svg \
            usr/share/doc/orvel/copyright usr/share/doc/orvel/changelog.gz usr/share/bash-completion/completions/orvelctl \
            usr/share/man/man1/orvel.1.gz usr/share/man/man1/orvelctl.1.gz usr/share/man/man1/orvel-module-sim.1.gz; do
  [ -e "$scratch/root/$file" ] || { echo "missing $file"; exit 1; }
done
# What the package is for, below its one-line summary.
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || { echo "no extended description"; exit 1; }
help=$(LANGUAGE=en "$scratch/root/usr/bin/orvelctl" --help)
[[ "$help" == "Usage: orvelctl COMMAND"* ]] || { echo "orvelctl --help: $help"; exit 1; }
# Its catalogues are inside it: Chinese with nothing installed beside it.
help=$(LC_ALL=C.UTF-8 LANGUAGE= "$scratch/root/usr/bin/orvelctl" --help)
[[ "$help" == "用法：orvelctl"* ]] || { echo "orvelctl --help in Chinese: $help"; exit 1; }
"$scratch/root/usr/bin/orvel-module-sim" --help >/dev/null
# The installed programs find the conversion plug-in beside them.
sox -n -r 22050 -c 2 "$scratch/tone.flac" synth 0.5 sine 440
"$scratch/root/usr/bin/orvelctl" convert --out "$scratch/bin" "$scratch/tone.flac" >/dev/null \
  || { echo "the installed orvelctl does not convert a FLAC"; exit 1; }
[ -s "$scratch/bin/tone.bin" ] || { echo "no image from the installed orvelctl"; exit 1; }
# ... and the speech plug-in.
"$scratch/root/usr/bin/orvelctl" say "hello" --out "$scratch/bin/hello.bin" >/dev/null \
  || { echo "the installed orvelctl does not speak"; exit 1; }
# Installed, `man orvelctl` finds its page.
page=$(MANPATH="$scratch/root/usr/share/man" man -w orvelctl)
[ "$page" = "$scratch/root/usr/share/man/man1/orvelctl.1.gz" ] || { echo "man orvelctl finds $page"; exit 1; }
MANPATH="$scratch/root/usr/share/man" MANWIDTH=80 man orvelctl 2>/dev/null | grep -q "^EXIT STATUS" \
  || { echo "man orvelctl shows no page"; exit 1; }
# Debian's checker: any error or warning fails (its informational notes do not).
report=$(lintian --fail-on none "$deb" 2>"$scratch/lintian.err") || { echo "lintian did not run:"; cat "$scratch/lintian.err"; exit 1; }
findings=$(grep -E '^(E|W):' <<<"$report" || true)
[ -z "$findings" ] || { echo "lintian:"; echo "$findings"; exit 1; }
echo "package installs and runs"
