#!/bin/sh
# What the maker's splash movie costs, side by side in one run with the same programs: the
# kit as built against a copy of it (links to its files) without the two Kavo movies, where
# the splash ends at once.
#   CPU:    Zipvane --fixed-step --frames 600 (launch to the title), user + system seconds,
#           the median of RUNS runs each, and the ratio with / without the movie.
#   memory: with --memory, bench_game --memory-log for each: the race's last frame's resident
#           memory (anonymous, malloc in use) and the peak (VmHWM).
# Built and run by hand, never by the tests.
#
# Usage: splash_cost.sh BUILD_DIR [RUNS] [--memory]
set -eu
build=$(cd "$1" && pwd)
runs=${2:-3}
memory=${3:-}
kit=$build/kit
bundle=Frameworks/WyxExtensionFw_NoAds.framework
work=$(mktemp -d /tmp/zv_splash_cost.XXXXXX)
trap 'rm -rf "$work"' EXIT

bare=$work/kit-without-movies
mkdir -p "$bare/$bundle"
for f in "$kit"/*; do
    [ "$(basename "$f")" = Frameworks ] || ln -s "$f" "$bare/$(basename "$f")"
done
for f in "$kit/$bundle"/*; do
    case $(basename "$f") in Kavo_*.mp4) ;; *) ln -s "$f" "$bare/$bundle/$(basename "$f")" ;; esac
done

# user + system seconds of one launch to frame 600 (the shell's count of its children's time)
launch_cpu() {
    rm -rf "$work/docs"
    (
        "$build/game/Zipvane" --fixed-step --frames 600 --data "$1" --documents "$work/docs" >/dev/null 2>&1
        times
    ) | tail -n 1 | awk '{
        split($1, u, /[ms]/); split($2, s, /[ms]/)
        printf "%.2f\n", u[1] * 60 + u[2] + s[1] * 60 + s[2] }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/with"
: >"$work/without"
i=0
while [ "$i" -lt "$runs" ]; do
    launch_cpu "$kit" >>"$work/with"
    launch_cpu "$bare" >>"$work/without"
    i=$((i + 1))
done
with=$(median <"$work/with")
without=$(median <"$work/without")
echo "launch to frame 600, CPU seconds (median of $runs): with the movie $with, without $without"
echo "$with $without" | awk '{ printf "ratio with / without: %.2f (aim: at most 1.25)\n", $1 / $2 }'

if [ "$memory" = --memory ]; then
    for name in with without; do
        data=$kit
        [ "$name" = without ] && data=$bare
        "$build/tests/bench_game" --kit "$data" --memory-log "$work/memory-$name" >/dev/null 2>&1
        # frame mode sub rss_kib anon_kib file_kib hwm_kib malloc_used_mib malloc_free_mib
        tail -n 1 "$work/memory-$name" | awk -v n="$name" \
            '{ printf "race end %s the movie: frame %d resident %.1f MiB (anonymous %.1f, files %.1f, malloc in use %.1f), VmHWM %.1f MiB\n",
               n, $1, $4 / 1024, $5 / 1024, $6 / 1024, $8, $7 / 1024 }'
    done
fi
