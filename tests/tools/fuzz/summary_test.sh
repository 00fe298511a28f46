#!/bin/sh
# scripts/fuzz as it is run, on stand-in harnesses: a run that gave up its leak check and then
# ran out of memory is a finding in the table, with its seconds, and the status says so; a
# clean run stays clean.
set -u
root=$1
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
chmod +x "$tmp/build/tests/fuzz/fuzz_afs" "$tmp/build/tests/fuzz/fuzz_pak"

PATH=$tmp/bin:$PATH "$root/scripts/fuzz" -s -m 1 -j 2 -b "$tmp/build" afs pak >"$tmp/out" 2>&1
status=$?
cat "$tmp/out"
fail=0
[ "$status" = 1 ] || { echo "FAIL: exit status $status, not 1"; fail=1; }
summary=$tmp/build/fuzz-logs/summary.txt
grep -Eq '^afs +5000 +[0-9]+ +2100  FOUND: ERROR: libFuzzer: out-of-memory' "$summary" ||
    { echo "FAIL: the out-of-memory run is not a finding with its seconds"; fail=1; }
grep -Eq '^pak +9000 +60 +80  clean$' "$summary" || { echo "FAIL: the clean run is not clean"; fail=1; }
exit $fail
