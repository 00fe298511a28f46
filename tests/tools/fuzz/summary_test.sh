#!/bin/sh
# scripts/fuzz as it is run, on stand-in harnesses: a run that gave up its leak check and then
# ran out of memory is a finding in the table, with its seconds, and the status says so; a
# sanitizer's report and a failed check show their whole first line, and so does an exception
# that leaves a harness (the harness's own program, built with the tree's FuzzSupport.h); a
# clean run stays clean, and fuzzes from a work corpus held to the tree's bound on an input's
# size.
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
chmod +x "$tmp/build/tests/fuzz/fuzz_afs" "$tmp/build/tests/fuzz/fuzz_pak" "$tmp/build/tests/fuzz/fuzz_plist" \
    "$tmp/build/tests/fuzz/fuzz_uri"
cp "$throwing" "$tmp/build/tests/fuzz/fuzz_json_save"
# A work corpus kept from an earlier run: an input the tree has since dropped for its size,
# and a small one.
mkdir -p "$tmp/build/fuzz-work/pak"
head -c 286720 /dev/zero >"$tmp/build/fuzz-work/pak/old-large"
printf 'PAK' >"$tmp/build/fuzz-work/pak/small"

PATH=$tmp/bin:$PATH "$root/scripts/fuzz" -s -m 1 -j 2 -b "$tmp/build" afs pak plist uri json_save >"$tmp/out" 2>&1
status=$?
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
exit $fail
