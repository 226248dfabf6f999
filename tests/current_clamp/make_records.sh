#!/usr/bin/env bash
# Regenerates the checked-in result records that the engine tests compare bit
# for bit: data/tonic.cc, adapt.cc and rebound.cc with each method, run by the
# program itself, every k-th record kept so that at most 300 remain.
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

for base in tonic adapt rebound; do
  for method in 1 2 3; do
    dir=$work/$base-$method
    mkdir -p "$dir"
    cp "$top"/data/vmodels.val "$top/data/$base.cc" "$dir"/
    # The method is entry 38, on line 40 (the comment is line 1).
    awk -v m="$method" 'NR == 40 { sub(/^ *[^ ]+/, m) } { print }' "$top/data/$base.cc" >"$dir/$base.cc"
    (cd "$dir" && printf 'F10 Esc Esc' | "$mirvan" --ui=headless "$base" >/dev/null 2>&1) || true
    total=$(($(stat -c %s "$dir/ccresult.arr") / record_bytes))
    step=$(((total + keep - 1) / keep))
    out=$records/$base-method$method.arr
    : >"$out"
    for ((i = 0; i < total; i += step)); do
      dd if="$dir/ccresult.arr" bs=$record_bytes skip=$i count=1 status=none >>"$out"
    done
    echo "$base method $method: $total records, every $step kept: $out"
  done
done
