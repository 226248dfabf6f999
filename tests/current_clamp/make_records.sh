#!/usr/bin/env bash
# Regenerates the checked-in result records that the engine tests compare bit
# for bit: data/tonic.cc, adapt.cc and rebound.cc with each method, and
# tonic.cc with every current on (all-currents), run by the program itself,
# every k-th record kept so that at most 300 remain.
#
#   tests/current_clamp/make_records.sh BUILD_DIR
#
# Run it only when a change is meant to change the results of these runs (a
# changed example, a corrected formula), and say so in the commit.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
mirvan=$(cd "${1:?usage: make_records.sh BUILD_DIR}" && pwd)/current_clamp/mirvan
records=$top/tests/current_clamp/records
keep=300
record_bytes=76
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# set_values FILE LINE VALUE...: the number at the start of each LINE becomes
# its VALUE (entry i is on line i + 2).
set_values() {
  local file=$1
  shift
  while [ $# -ge 2 ]; do
    awk -v n="$1" -v v="$2" 'NR == n { sub(/^ *[^ ]+/, v) } { print }' "$file" >"$file.new"
    mv "$file.new" "$file"
    shift 2
  done
}
# Entries 5 to 16, the conductances; the engine test sets the same.
all_currents=(7 6 8 0.05 9 2 10 0.5 11 0.1 12 0.05 13 0.05 14 0.5 15 0.5 16 0.05 17 0.2 18 0.2)

for name in tonic adapt rebound all-currents; do
  base=$name
  [ "$name" = all-currents ] && base=tonic
  for method in 1 2 3; do
    dir=$work/$name-$method
    mkdir -p "$dir"
    cp "$top"/data/vmodels.val "$top/data/$base.cc" "$dir"/
    # The method is entry 38, on line 40 (the comment is line 1).
    set_values "$dir/$base.cc" 40 "$method"
    [ "$name" = all-currents ] && set_values "$dir/$base.cc" "${all_currents[@]}"
    (cd "$dir" && printf 'F10 Esc Esc' | "$mirvan" --ui=headless "$base" >/dev/null 2>&1) || true
    total=$(($(stat -c %s "$dir/ccresult.arr") / record_bytes))
    step=$(((total + keep - 1) / keep))
    out=$records/$name-method$method.arr
    : >"$out"
    for ((i = 0; i < total; i += step)); do
      dd if="$dir/ccresult.arr" bs=$record_bytes skip=$i count=1 status=none >>"$out"
    done
    echo "$name method $method: $total records, every $step kept: $out"
  done
done
