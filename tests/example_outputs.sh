#!/usr/bin/env bash
# Runs every shipped example of data/ headless, as shipped and with every
# text and plot output switched on, and lists a checksum of every file each
# run leaves (screens included) with the run's exit status.
#
#   tests/example_outputs.sh BUILD_DIR OUT_DIR
#
# OUT_DIR/manifest.txt is the list; OUT_DIR/<run>/ keeps the files. Two
# manifests made from two builds are compared with diff: a change that is not
# meant to change results must leave it the same.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:?usage: example_outputs.sh BUILD_DIR OUT_DIR}" && pwd)
out=${2:?usage: example_outputs.sh BUILD_DIR OUT_DIR}
zeltro=$build/voltage_clamp/zeltro
mirvan=$build/current_clamp/mirvan
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

# set_value FILE LINE VALUE: the number at the start of line LINE becomes VALUE.
set_value() {
  awk -v n="$2" -v v="$3" 'NR == n { sub(/^ *[^ ]+/, v) } { print }' "$1" >"$1.new"
  mv "$1.new" "$1"
}

# run_example NAME PROGRAM BASE KEYS [LINE VALUE]...
run_example() {
  local name=$1 program=$2 base=$3 keys=$4
  shift 4
  local dir=$out/$name ext
  mkdir -p "$dir"
  cp "$top"/data/* "$dir"/
  [ "$program" = "$zeltro" ] && ext=vc || ext=cc
  while [ $# -ge 2 ]; do
    set_value "$dir/$base.$ext" "$1" "$2"
    shift 2
  done
  local status=0
  (cd "$dir" && printf '%s' "$keys" | timeout 300 "$program" --ui=headless "$base" >stdout.txt 2>stderr.txt) || status=$?
  echo "$name status $status" >>"$out/manifest.txt"
  (cd "$dir" && find . -type f ! -name README.md -print0 | sort -z | xargs -0 sha256sum | sed "s|  \./|  $name/|") >>"$out/manifest.txt"
}

# ZELTRO: parameter i is on line i + 2 (the comment is line 1).
# 22 plotter mode (3: zeltro.plt), 25 text output (1 traces, 2 table).
zeltro_keys='F10 @shot run.png Enter @shot next.png Enter @text menu.txt Esc'
for f in "$top"/data/*.vc; do
  base=$(basename "$f" .vc)
  run_example "zeltro-$base" "$zeltro" "$base" "$zeltro_keys"
  run_example "zeltro-$base-traces" "$zeltro" "$base" "$zeltro_keys" 24 3 27 1
  run_example "zeltro-$base-table" "$zeltro" "$base" "$zeltro_keys" 24 3 27 2
done

# Every current of the set on (entries 5 to 17 on lines 7 to 19) over a
# family that passes through 0 mV, with trace files, with the table, and
# once with the linear IT driving force (entry 27 negative).
zeltro_all=(7 10 8 0.2 9 3 10 1 11 0.5 12 0.3 13 0.2 14 0.5 15 1 16 0.3 17 0.3 18 0.05 19 0.02)
run_example "zeltro-all-currents-traces" "$zeltro" nafamily "$zeltro_keys" "${zeltro_all[@]}" 24 3 27 1
run_example "zeltro-all-currents-table" "$zeltro" nafamily "$zeltro_keys" "${zeltro_all[@]}" 24 3 27 2
run_example "zeltro-all-currents-linear-IT" "$zeltro" nafamily "$zeltro_keys" "${zeltro_all[@]}" 27 1 29 -1

# MIRVAN: parameter i is on line i + 2; 23 plotter (3: cc.plt).
mirvan_keys='F10 @shot plot.png Esc @text menu.txt Esc'
for f in "$top"/data/*.cc; do
  base=$(basename "$f" .cc)
  run_example "mirvan-$base" "$mirvan" "$base" "$mirvan_keys"
  run_example "mirvan-$base-plotter" "$mirvan" "$base" "$mirvan_keys" 25 3
done
# Every current of the cell on (entries 5 to 16 on lines 7 to 18), with each
# method, and once with the linear IT driving force (entry 22 negative).
all_currents=(7 6 8 0.05 9 2 10 0.5 11 0.1 12 0.05 13 0.05 14 0.5 15 0.5 16 0.05 17 0.2 18 0.2)
for m in 1 2 3; do
  run_example "mirvan-all-currents-$m" "$mirvan" tonic "$mirvan_keys" "${all_currents[@]}" 40 "$m"
done
run_example "mirvan-all-currents-linear-IT" "$mirvan" tonic "$mirvan_keys" "${all_currents[@]}" 24 -0.02
echo "$(grep -c ' status ' "$out/manifest.txt") runs, $(grep -vc ' status ' "$out/manifest.txt") files: $out/manifest.txt"
