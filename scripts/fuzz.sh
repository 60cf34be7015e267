#!/usr/bin/env bash
# Builds the file readers' fuzz programs with clang and libFuzzer (into
# build-fuzz/, or $QUILBA_FUZZ_DIR) and runs each named reader, or all, for a
# bounded time: fuzz.sh [seconds per reader] [reader...]
# Inputs that break a reader land in build-fuzz/crashes/<reader>/; keep each
# one as tests/fixtures/fuzz/<reader>/<name> once the reader is mended.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILBA_FUZZ_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
readers=("$@")
[ ${#readers[@]} -eq 0 ] && readers=(design picture palette colourbook weave yarn productdata ini colourways layers
  usercolours pantonebook updatereply language imagefile shortcuts oldweavelib listedfile)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUILBA_FUZZ=ON -DQUILBA_BUILD_BENCH=OFF
fi
cmake --build "$build" --parallel "${QUILBA_JOBS:-$(nproc)}" --target quilba_fuzzers
export ASAN_OPTIONS="${ASAN_OPTIONS:-allocator_may_return_null=1:detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Starting files: the seed maker's small ones (the design and picture
# readers take the file's kind from a first byte), the shipped weaves and
# colour books, and the kept inputs.
seeddir="$build/seeds"
rm -rf "$seeddir"
"$build/tests/fuzz/fuzz_seeds" "$seeddir"
mkdir -p "$seeddir/weave" "$seeddir/colourbook" "$seeddir/productdata"
find "$build/Quilba/Texture" -name '*.ksd' -exec cp {} "$seeddir/weave/" \;
cp "$build"/Quilba/Color/* "$seeddir/colourbook/"
cp "$root"/tests/fixtures/productdata/*.bin "$seeddir/productdata/"
for reader in "${readers[@]}"; do
  corpus="$build/corpus/$reader"
  crashes="$build/crashes/$reader"
  mkdir -p "$corpus" "$crashes"
  starts=()
  for folder in "$seeddir/$reader" "$root/tests/fixtures/fuzz/$reader"; do
    [ -d "$folder" ] && starts+=("$folder")
  done
  echo "== $reader: $seconds s"
  "$build/tests/fuzz/fuzz_$reader" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=20 \
    -artifact_prefix="$crashes/" -print_final_stats=1 "$corpus" "${starts[@]}" || true
done
ls -l "$build"/crashes/*/ 2>/dev/null | grep -v '^total' || true
