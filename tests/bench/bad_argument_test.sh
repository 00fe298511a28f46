#!/bin/sh
# bench_game refuses a bad argument with status 2, the reason on its first line, then its
# usage: a user who mistyped a value learns which one and why.
# usage: bad_argument_test.sh BENCH_GAME
bench="$1"
check() {
    expected="$1"
    shift
    out=$("$bench" "$@" 2>&1)
    status=$?
    first=$(printf '%s\n' "$out" | head -n 1)
    second=$(printf '%s\n' "$out" | sed -n 2p)
    if [ "$status" -ne 2 ] || [ "$first" != "$expected" ] || [ "${second#usage: bench_game}" = "$second" ]; then
        printf 'bench_game %s: status %s, output:\n%s\nexpected status 2, then: %s, then the usage\n' \
            "$*" "$status" "$out" "$expected"
        exit 1
    fi
}
check "bench_game: unknown argument '--bogus'" --bogus
check "bench_game: --frames needs a value" --frames
check "bench_game: --frames 0: expected a whole number from 1 to 1000000" --frames 0
check "bench_game: --warmup 5z: expected a whole number from 0 to 100000" --warmup 5z
check "bench_game: --size 640x480x2: expected WxH, each from 64 to 8192" --size 640x480x2
check "bench_game: --only racing: expected boot or race" --only racing
check "bench_game: --cold-cache 2048: expected a whole number of MiB from 0 to 1024" --cold-cache 2048
