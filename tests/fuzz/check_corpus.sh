#!/bin/sh
# The fuzzers' corpora hold only inputs that run fast: libFuzzer takes its longest input
# (-max_len) from the largest file of a corpus and mutates every input it keeps, so one large
# seed makes each execution of a run parse that much, and a 120 s run stops exploring. An
# input that must be kept although it is large (a deep or long document once found) becomes
# a regression test in the test program of its parser's folder instead.
#
# Usage: check_corpus.sh CORPUS_DIR [MAX_BYTES]   (default 131072)
set -eu
corpus=$1
max=${2:-131072}
if [ ! -d "$corpus" ]; then
    echo "check_corpus: no such folder: $corpus" >&2
    exit 2
fi
large=$(find "$corpus" -type f -size +"$max"c | sort)
if [ -n "$large" ]; then
    for f in $large; do
        echo "check_corpus: $f: $(wc -c <"$f") bytes, over the corpus bound of $max; keep it as a regression test of its parser instead" >&2
    done
    exit 1
fi
echo "check_corpus: $(find "$corpus" -type f | wc -l) inputs, none over $max bytes"
