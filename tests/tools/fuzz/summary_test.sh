#!/bin/sh
# scripts/fuzz as it is run, on stand-in harnesses: a run that gave up its leak check and then
# ran out of memory is a finding in the table, with its seconds, and the status says so; a
# sanitizer's report and a failed check show their whole first line, and so does an exception
# that leaves a harness (the harness's own program, built with the tree's FuzzSupport.h); a
# clean run stays clean, and fuzzes from a work corpus held to the tree's bound on an input's
# size and without the tree's replay-only inputs; a run that ends clean after too few
# executions to mean anything says so; and a harness that hangs past its bound, TERM ignored,
# is killed and reported as hung, within the bound.
set -u
root=$1
throwing=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/bin" "$tmp/build/tests/fuzz"
# The script asks for clang before it runs anything; -s builds nothing.
for c in clang clang++; do printf '#!/bin/sh\nexit 0\n' >"$tmp/bin/$c" && chmod +x "$tmp/bin/$c"; done

cat >"$tmp/build/tests/fuzz/fuzz_afs" <<'HARNESS'
#!/bin/sh
echo "INFO: libFuzzer disabled leak detection after every mutation."
echo "#4096	pulse  cov: 120 ft: 300 corp: 40/2Kb exec/s: 2048 rss: 900Mb"
echo "==12== ERROR: libFuzzer: out-of-memory (used: 2100Mb; exceeds: 2048Mb)"
echo "artifact_prefix='x/'; Test unit written to x/oom-0123"
echo "stat::number_of_executed_units: 5000"
echo "stat::peak_rss_mb: 2100"
sleep 1
exit 1
HARNESS
cat >"$tmp/build/tests/fuzz/fuzz_pak" <<'HARNESS'
#!/bin/sh
echo "stat::number_of_executed_units: 9000"
echo "stat::peak_rss_mb: 80"
echo "Done 9000 runs in 60 second(s)"
exit 0
HARNESS
cat >"$tmp/build/tests/fuzz/fuzz_plist" <<'HARNESS'
#!/bin/sh
echo "==7==ERROR: AddressSanitizer: SEGV on unknown address 0x000000000000 (pc 0x1 bp 0x2 sp 0x3 T0)"
echo "==7==The signal is caused by a READ memory access."
echo "SUMMARY: AddressSanitizer: SEGV x.cpp:9 in Parse"
exit 1
HARNESS
cat >"$tmp/build/tests/fuzz/fuzz_uri" <<'HARNESS'
#!/bin/sh
echo "Running: x"
echo "fuzz_uri.cpp:40: fuzz check failed: parsed == again"
echo "==9== ERROR: libFuzzer: deadly signal"
exit 1
HARNESS
# The clean harness fails if its corpus holds an input over the tree's bound.
cat >"$tmp/build/tests/fuzz/fuzz_pak" <<'HARNESS'
#!/bin/sh
if [ -n "$(find "$1" -type f -size +131072c)" ]; then
    echo "==3== ERROR: libFuzzer: out-of-memory (malloc(1))"
    exit 1
fi
echo "stat::number_of_executed_units: 9000"
echo "stat::peak_rss_mb: 80"
echo "Done 9000 runs in 60 second(s)"
exit 0
HARNESS
# The statistics of a real run that made 20 executions a second (a harness whose corpus held
# two inputs of 750 ms each), ending clean.
cat >"$tmp/build/tests/fuzz/fuzz_promo_metadata" <<'HARNESS'
#!/bin/sh
if [ -e "$1/repro-deep-first-ad" ]; then
    echo "==5== ERROR: libFuzzer: out-of-memory (malloc(1))"
    exit 1
fi
echo "#7	INITED cov: 707 ft: 1149 corp: 5/1570b exec/s: 7 rss: 146Mb"
echo "#1230	DONE   cov: 731 ft: 1467 corp: 95/55Kb lim: 658 exec/s: 20 rss: 343Mb"
echo "Done 1230 runs in 61 second(s)"
echo "stat::number_of_executed_units: 1230"
echo "stat::average_exec_per_sec:     20"
echo "stat::new_units_added:          116"
echo "stat::slowest_unit_time_sec:    0"
echo "stat::peak_rss_mb:              343"
exit 0
HARNESS
# Stuck: it ignores TERM, so only the KILL that follows ends it.
cat >"$tmp/build/tests/fuzz/fuzz_mp_rooms" <<'HARNESS'
#!/bin/sh
trap '' TERM
echo "#2	INITED cov: 10 ft: 10 corp: 1/1b exec/s: 0 rss: 30Mb"
sleep 600
HARNESS
chmod +x "$tmp/build/tests/fuzz/fuzz_afs" "$tmp/build/tests/fuzz/fuzz_pak" "$tmp/build/tests/fuzz/fuzz_plist" \
    "$tmp/build/tests/fuzz/fuzz_uri" "$tmp/build/tests/fuzz/fuzz_promo_metadata" "$tmp/build/tests/fuzz/fuzz_mp_rooms"
cp "$throwing" "$tmp/build/tests/fuzz/fuzz_json_save"
# A work corpus kept from an earlier run: an input the tree has since dropped for its size,
# and a small one.
mkdir -p "$tmp/build/fuzz-work/pak"
head -c 286720 /dev/zero >"$tmp/build/fuzz-work/pak/old-large"
printf 'PAK' >"$tmp/build/fuzz-work/pak/small"

# A work corpus that still holds an input the tree now keeps for the replay alone.
mkdir -p "$tmp/build/fuzz-work/promo_metadata"
cp "$root/tests/fuzz/replay/promo_metadata/repro-deep-first-ad" "$tmp/build/fuzz-work/promo_metadata/"

started=$(date +%s)
PATH=$tmp/bin:$PATH ZV_FUZZ_BOUND_SECONDS=5 "$root/scripts/fuzz" -s -m 1 -j 3 -b "$tmp/build" afs pak plist uri \
    json_save promo_metadata mp_rooms >"$tmp/out" 2>&1
status=$?
took=$(($(date +%s) - started))
cat "$tmp/out"
fail=0
[ "$status" = 1 ] || { echo "FAIL: exit status $status, not 1"; fail=1; }
summary=$tmp/build/fuzz-logs/summary.txt
grep -Eq '^afs +5000 +[0-9]+ +2100  FOUND: ERROR: libFuzzer: out-of-memory' "$summary" ||
    { echo "FAIL: the out-of-memory run is not a finding with its seconds"; fail=1; }
grep -Eq '^pak +9000 +60 +80  clean$' "$summary" || { echo "FAIL: the clean run is not clean"; fail=1; }
grep -Eq '^plist .*  FOUND: ERROR: AddressSanitizer: SEGV on unknown address 0x000000000000 \(pc 0x1 bp 0x2 sp 0x3 T0\)$' \
    "$summary" || { echo "FAIL: the SEGV's report line is not whole"; fail=1; }
grep -Eq '^uri .*  FOUND: fuzz_uri.cpp:40: fuzz check failed: parsed == again$' "$summary" ||
    { echo "FAIL: the failed check's message is not the result"; fail=1; }
grep -Eq '^json_save .*  FOUND: uncaught exception: std::out_of_range: lap 7 is past the table$' "$summary" ||
    { echo "FAIL: the exception's type and message are not the result"; fail=1; }
[ ! -e "$tmp/build/fuzz-work/pak/old-large" ] && [ -e "$tmp/build/fuzz-work/pak/small" ] ||
    { echo "FAIL: the work corpus is not held to the tree's bound"; fail=1; }
grep -Eq '^promo_metadata +1230 +61 +343  too few runs \(20/s, under 100/s\)$' "$summary" ||
    { echo "FAIL: the run of 20 executions a second is not marked as too few runs"; fail=1; }
# The stuck harness would sleep 600 s: a run well short of that was stopped. The margins above
# its 15 s (the bound and the KILL's delay) are for a loaded machine, where every harness and
# the script's own steps wait for a core.
grep -Eq '^mp_rooms .*  hung, killed after (1[5-9]|[2-9][0-9]|[12][0-9][0-9]) s$' "$summary" ||
    { echo "FAIL: the stuck harness is not reported as hung and killed after its bound and the KILL's delay"; fail=1; }
[ "$took" -lt 300 ] || { echo "FAIL: the run took $took s: the stuck harness was not stopped at its bound"; fail=1; }
exit $fail
