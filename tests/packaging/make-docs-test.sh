#!/usr/bin/env bash
# The package's compressed documents build under Make (CMake's default generator, the one
# Debian's build helpers use), which makes no folder for a custom command's output as Ninja does.
# Only their target is built: configuring and compressing take seconds, the programs are left out.
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build=$scratch/build
{ cmake -S "$source" -B "$build" -G "Unix Makefiles" -DORVEL_TESTS=OFF -DORVEL_BENCH=OFF \
    && cmake --build "$build" --target orvel_compressed_docs; } >"$scratch/log" 2>&1 \
  || { cat "$scratch/log"; exit 1; }
for document in changelog man/orvel.1 man/orvelctl.1 man/orvel-module-sim.1; do
  compressed=$build/packaging/$(basename "$document").gz
  gzip -dc "$compressed" | cmp -s - "$source/packaging/$document" \
    || { echo "$compressed does not hold packaging/$document"; exit 1; }
done
echo "documents built with Make"
