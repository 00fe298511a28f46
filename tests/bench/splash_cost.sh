#!/bin/sh
# What the maker's splash movie costs, side by side in one run with the same programs: the
# kit as built against a copy of it (links to its files) without the two Kavo movies, where
# the splash ends at once.
#   CPU:    Zipvane --fixed-step --frames 600 (launch to the title), user + system seconds,
#           the median of RUNS runs each, and the ratio with / without the movie.
#   memory: with --memory, bench_game --memory-log for each, RUNS times: the medians of the
#           race's last frame's resident memory (anonymous, malloc in use) and of the peak (VmHWM).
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
echo "$with $without" | awk '{ printf "ratio with / without: %.2f (aim: at most 1.2)\n", $1 / $2 }'

if [ "$memory" = --memory ]; then
    for name in with without; do
        data=$kit
        [ "$name" = without ] && data=$bare
        : >"$work/race-$name"
        i=0
        while [ "$i" -lt "$runs" ]; do
            "$build/tests/bench_game" --kit "$data" --memory-log "$work/memory-$name" >/dev/null 2>&1
            # frame mode sub rss_kib anon_kib file_kib hwm_kib malloc_used_mib malloc_free_mib
            tail -n 1 "$work/memory-$name" >>"$work/race-$name"
            i=$((i + 1))
        done
        # each figure's median over the runs
        awk -v n="$name" '{ for (f = 1; f <= NF; ++f) v[f, NR] = $f }
            function med(f,   i, j, t, a) {
                for (i = 1; i <= NR; ++i) a[i] = v[f, i]
                for (i = 2; i <= NR; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
                return a[int((NR + 1) / 2)] }
            END { printf "race end %s the movie (median of %d): resident %.1f MiB (anonymous %.1f, files %.1f, malloc in use %.1f), VmHWM %.1f MiB\n",
                  n, NR, med(4) / 1024, med(5) / 1024, med(6) / 1024, med(8), med(7) / 1024 }' "$work/race-$name"
    done
fi
