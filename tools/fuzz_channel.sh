#!/bin/sh
# Builds the channel decoder's libFuzzer target with clang in a build folder of
# its own and runs it on a copy of the committed seed corpus.
#   tools/fuzz_channel.sh [seconds]      (default 20)
# Environment: TAVIO_FUZZ_BUILD_DIR (default <repo>/build-fuzz-channel).
# Exits non-zero when the build fails or the fuzzer finds a crash; the
# crashing input is left in <build dir>/artifacts/.
set -eu

seconds=${1:-20}
case $seconds in
  ''|*[!0-9]*) echo "fuzz_channel: seconds must be a whole number, got '$seconds'" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIO_FUZZ_BUILD_DIR:-$root/build-fuzz-channel}
seeds=$root/channel/fuzz/corpus

for tool in clang clang++ cmake; do
  command -v "$tool" >/dev/null 2>&1 || { echo "fuzz_channel: $tool is not installed" >&2; exit 2; }
done
generator=
command -v ninja >/dev/null 2>&1 && generator="-G Ninja"

# shellcheck disable=SC2086 # $generator is empty or two words on purpose
cmake -S "$root/channel/fuzz" -B "$build" $generator \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target channel_decode_fuzzer

work=$(mktemp -d "${TMPDIR:-/tmp}/tavio-fuzz-channel.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cp "$seeds"/* "$work"/
mkdir -p "$build/artifacts"

echo "fuzz_channel: fuzzing the channel decoder for ${seconds}s"
status=0
"$build/channel_decode_fuzzer" "$work" \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$build/artifacts/" || status=$?
if [ "$status" -ne 0 ]; then
  echo "fuzz_channel: the fuzzer failed (exit $status); see $build/artifacts/" >&2
  exit "$status"
fi
echo "fuzz_channel: no crash"
