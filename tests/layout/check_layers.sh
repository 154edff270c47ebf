#!/usr/bin/env bash
# Every folder under src/ may include only itself and the folders below it in
# this order, so that no two folders include each other, directly or through
# others. A new folder must be placed here before it can build.
# Usage: check_layers.sh <source root>
set -u
cd "$1/src" || exit 1
layers=(sys frame text image formats analysis run result trust pipeline api report batch)

rank() {
  local i
  for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}

fail=0
for dir in */; do
  dir=${dir%/}
  [ "$(rank "$dir")" -ge 0 ] || { echo "src/$dir is not in the layer order"; fail=1; }
done
while IFS=: read -r file _ line; do
  from=${file%%/*}
  to=$(sed -E 's/^#include "([^/"]+)\/.*/\1/' <<<"$line")
  [ "$to" = "$line" ] && continue  # a header of the same folder, by plain name
  if [ "$(rank "$to")" -lt 0 ]; then
    echo "src/$file includes \"$to/...\", which is not a folder of src/"; fail=1
  elif [ "$(rank "$to")" -gt "$(rank "$from")" ]; then
    echo "src/$file includes $to/, a layer above $from/"; fail=1
  fi
done < <(grep -rnE '^#include "' --include='*.hpp' --include='*.cpp' .  | sed 's#^\./##')

# One job per file: a file past this length holds more than one.
while read -r count file; do
  [ "$file" = total ] && continue
  [ "$count" -le 400 ] || { echo "src/$file has $count lines"; fail=1; }
done < <(find . -name '*.[ch]pp' -exec wc -l {} + | sed 's#\./##')

# A unit test is found from its source: tests/unit/LAYER/NAME_test.cpp tests
# src/LAYER/NAME.cpp or .hpp.
for test in ../tests/unit/*/*_test.cpp; do
  [ -e "$test" ] || continue
  rel=${test#../tests/unit/}
  source=${rel%_test.cpp}
  [ -e "$source.cpp" ] || [ -e "$source.hpp" ] || { echo "tests/unit/$rel tests no file src/$source.cpp or .hpp"; fail=1; }
done

[ "$fail" = 0 ] && echo "layers in order: ${layers[*]}"
exit "$fail"
