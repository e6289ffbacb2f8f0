#!/usr/bin/env bash
# Regenerates examples/: the metafiles from the generator (examples/make_examples.cpp), the
# SVG picture gemconv makes of each, and the README's picture of shapes, made by the png device. Run it after a
# deliberate change of the generator or of the conversion, then look at the pictures and
# commit them.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -e "$top/build/CMakeCache.txt" ]; then
  "$top/scripts/install-deps.sh"
  cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$top/build" -j"$(nproc)" --target make_examples gemconv im_gem2 qv_unx2
"$top/build/bin/make_examples" "$top/examples"
for gem in "$top"/examples/*.gem; do
  "$top/build/bin/gemconv" -q "$gem" -o "${gem%.gem}.svg"
done
"$top/build/bin/gemconv" -q --dpi 77 "$top/examples/shapes.gem" -o "$top/examples/shapes.png"
echo "examples regenerated in $top/examples"
