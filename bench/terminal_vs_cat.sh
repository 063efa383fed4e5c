#!/usr/bin/env bash
# Lists a 32767-record table to a terminal and compares the time with `cat` of the
# same report to the same terminal, both under tmux, round by round, and prints
# the medians and their ratio.
#
#   bench/terminal_vs_cat.sh BUILD_DIR [ROUNDS] [COLUMNS ROWS]
#
# BUILD_DIR must hold kalmirox and bench/make-bench-tables (configure with
# -DKALMIROX_BENCH=ON). The report for cat is the tool's own stream output of the
# same table (its code page 437 bytes with CR LF line ends); the tool on the
# terminal sends UTF-8 glyphs and its control sequences instead. Each command's
# time is the wall time until its last byte is written: a terminal's pty takes
# only a few KiB ahead, so that is the terminal's own pace within a buffer's worth.
# A third command cats the report inside the scroll region the tool sets (rows 1
# to R - 1, auto-wrap off): it shows what the scroll region alone costs the terminal.
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD_DIR [ROUNDS] [COLUMNS ROWS]}" && pwd)
rounds=${2:-7}
columns=${3:-80}
rows=${4:-25}
tool=$build/kalmirox
tables=$build/bench/make-bench-tables
for program in "$tool" "$tables" "$(command -v tmux)"; do
  [ -x "$program" ] || { echo "missing: $program" >&2; exit 2; }
done

work=$(mktemp -d)
socket=kalmirox-bench-$$
cleanup() {
  local path
  path=$(tmux -L "$socket" display-message -p '#{socket_path}' 2>/dev/null || true)
  tmux -L "$socket" kill-server 2>/dev/null || true
  [ -n "$path" ] && rm -f "$path"
  rm -rf "$work"
}
trap cleanup EXIT

"$tables" "$work" >/dev/null
(cd "$work" && "$tool" wide > WIDE.LST)
{
  printf '\033[?7l\033[1;%dr\033[%d;1H' $((rows - 1)) $((rows - 1))
  cat "$work/WIDE.LST"
  printf '\033[r\033[?7h'
} > "$work/REGION.LST"
echo "table: WIDE.DBF, 32767 records; report: $(wc -c < "$work/WIDE.LST") bytes," \
  "$(grep -c $'\r$' "$work/WIDE.LST") lines; terminal: tmux $columns x $rows"

cat > "$work/run.sh" <<SCRIPT
cd "$work"
now() { date +%s%N; }
i=0
while [ \$i -lt $rounds ]; do
  t0=\$(now); "$tool" wide; t1=\$(now); cat WIDE.LST; t2=\$(now); cat REGION.LST; t3=\$(now)
  echo "\$(( (t1 - t0) / 1000000 )) \$(( (t2 - t1) / 1000000 )) \$(( (t3 - t2) / 1000000 ))" >> times
  i=\$((i + 1))
done
touch done
exec sleep 600
SCRIPT

tmux -L "$socket" -u -f /dev/null new-session -d -x "$columns" -y "$rows" "sh $work/run.sh"
until [ -e "$work/done" ]; do sleep 0.2; done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
screen=$(cut -d' ' -f1 "$work/times" | median)
plain=$(cut -d' ' -f2 "$work/times" | median)
region=$(cut -d' ' -f3 "$work/times" | median)
echo "rounds: $rounds (ms per round: tool, cat, cat in the scroll region)"
sed 's/^/  /' "$work/times"
awk -v s="$screen" -v c="$plain" -v r="$region" 'BEGIN {
  printf "| %-36s | %9s | %10s |\n", "command", "median ms", "tool / it"
  printf "|%s|%s|%s|\n", "--------------------------------------", "-----------", "------------"
  printf "| %-36s | %9.0f | %10s |\n", "kalmirox wide (screen route)", s, ""
  printf "| %-36s | %9.0f | %10.2f |\n", "cat WIDE.LST (same report)", c, s / c
  printf "| %-36s | %9.0f | %10.2f |\n", "cat WIDE.LST in the scroll region", r, s / r
}'
