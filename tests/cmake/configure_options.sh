#!/bin/sh
# Configures the project once per build option that CI does not already configure, each into
# a folder of its own, all at once: an option whose configure fails fails the test. Only the
# configure step runs (the builds these options make are CI's or a developer's).
# usage: configure_options.sh SOURCE_DIR WORK_DIR GENERATOR C_COMPILER CXX_COMPILER
set -u
source="$1"
work="$2"
generator="$3"
cc="$4"
cxx="$5"
rm -rf "$work"
mkdir -p "$work"

# name, then the options
set -- \
  "no-tests -DZV_BUILD_TESTS=OFF" \
  "no-unity-tsan -DZV_UNITY=OFF -DZV_TSAN=ON"
pids=""
for config in "$@"; do
  name=${config%% *}
  options=${config#* }
  # shellcheck disable=SC2086
  cmake -S "$source" -B "$work/$name" -G "$generator" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    $options >"$work/$name.log" 2>&1 &
  pids="$pids $!:$name"
done
failed=0
for entry in $pids; do
  if wait "${entry%%:*}"; then
    echo "configure_options: ${entry#*:}: configured"
  else
    echo "configure_options: ${entry#*:}: configure failed:"
    cat "$work/${entry#*:}.log"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && rm -rf "$work"
exit "$failed"
