# The setup bench/listing and bench/compare share, sourced from the repository's
# top: builds the tool and the table maker (Release, in build-bench), writes the
# benchmark tables into a temporary directory that goes when the script ends, and
# sets build, tables and tool.
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALMIROX_BENCH=ON >/dev/null
cmake --build "$build" --target kalmirox make-bench-tables >/dev/null
tables=$(mktemp -d)
trap 'rm -rf "$tables"' EXIT
"$build/bench/make-bench-tables" "$tables"
tool=$(realpath "$build/kalmirox")
