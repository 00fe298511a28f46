#!/bin/sh
# The framework as its users link it: install the build into a fresh prefix, configure the
# consumer program on its own against that prefix only (its CMake package, then its
# pkg-config file), build it (with every installed header compiled on its own) and run it.
#
# Usage: run_consumer.sh CMAKE BUILD_DIR WORK_DIR CXX_COMPILER [COMPILER_LAUNCHER]
set -eu
cmake=$1
build=$2
work=$3
cxx=$4
launcher=${5:-}
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log"

# Nothing installed may point back into the source or build tree.
source_root=$(cd "$here/../.." && pwd)
if grep -rl -e "$source_root" -e "$(cd "$build" && pwd)" "$prefix" --include='*.cmake' --include='*.pc'; then
    echo "run_consumer: the installed package names the source or build tree" >&2
    exit 1
fi

# The framework page's C++ examples, as one file the consumer project builds beside its program.
/usr/bin/python3 "$here/../docs/check_docs.py" cpp "$source_root/docs/framework.md" "$work/docs_examples.cpp" >/dev/null

set -- -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
    -DWYX_DOCS_EXAMPLES="$work/docs_examples.cpp"
if [ -n "$launcher" ]; then
    set -- "$@" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"
fi
"$cmake" -S "$here" -B "$work/build" -G Ninja "$@" >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
"$cmake" --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
# Against the prefix only: no include directory of the source tree (the prefix itself may lie
# inside it, in a build folder), no static archive.
work_abs=$(cd "$work" && pwd)
for dir in $(grep -oE -e '(-I|-isystem )[^ ]+' "$work/build/build.ninja" | sed -e 's/^-isystem //' -e 's/^-I//'); do
    case $dir in
    "$work_abs"/*) ;;
    "$source_root"/*)
        echo "run_consumer: the consumer includes from the source tree: $dir" >&2
        exit 1
        ;;
    esac
done
if grep -nE '\.a( |$)' "$work/build/build.ninja"; then
    echo "run_consumer: the consumer links a static archive" >&2
    exit 1
fi
# Run where a save that ignored its folder would show, with a data folder of its own.
mkdir -p "$work/run" "$work/xdg"
(cd "$work/run" && XDG_DATA_HOME="$work_abs/xdg" "$work_abs/build/wyx_consumer")
if [ -n "$(ls -A "$work/run")" ]; then
    echo "run_consumer: the consumer wrote into its working folder: $(ls -A "$work/run")" >&2
    exit 1
fi

# What the headers include from outside the prefix, the package says it needs.
/usr/bin/python3 "$here/check_requires.py" "$prefix" "$cxx"

# The pkg-config file: a program built from its flags alone links and runs the same way.
pcdir=$(dirname "$(find "$prefix" -name WyxExtensionFw_NoAds.pc)")
flags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs WyxExtensionFw_NoAds)
cat >"$work/pc.cpp" <<'CPP'
#include "framework/core/GLForwarders.h"
#include "framework/core/SaveFile.h"
#include "framework/netlib/Data.h"
#include "framework/services/WebLinks.h"
int main() {
    netlib::Data data;
    const unsigned char byte = 7;
    data.copy(&byte, 1);
    WyxExtension::setWyxSaveFile("pc_save");
    WyxExtension::setValueByKeyFromSave("laps", netlib::Value(2));
    return WyxExtension::getKavoWebsite(WyxExtension::KAVO_WEBSITES_FAQ).empty() || data.getSize() != 1 ||
           !WyxExtension::saveWyxfile() || WyxExtension::kGLForwarderCount != 194;
}
CPP
# shellcheck disable=SC2086
$launcher "$cxx" "$work/pc.cpp" -o "$work/pc" $flags
(cd "$work/run" && XDG_DATA_HOME="$work_abs/xdg" "$work_abs/pc")
if [ ! -f "$work/xdg/pc/Documents/pc_save" ] || [ -n "$(ls -A "$work/run")" ]; then
    echo "run_consumer: the pkg-config program's save is not in its data folder" >&2
    exit 1
fi
echo "run_consumer: pkg-config build runs"

# Movies: the installed platform library finds its movie reader beside itself in the prefix.
if [ -x /usr/bin/ffmpeg ]; then
    /usr/bin/ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=red:s=64x36:r=30:d=1 -c:v mpeg4 \
        -pix_fmt yuv420p -f mp4 "$work/movie.mp4"
    cat >"$work/movie.cpp" <<'CPP'
#include <string>

#include "platform/avfoundation/MovieDecoder.h"
int main(int argc, char** argv) {
    zvp::MovieDecoder movie;
    std::string error;
    return argc == 2 && movie.Open(argv[1], error) && movie.Width() == 64 && movie.PictureAt(0.5) != nullptr ? 0 : 1;
}
CPP
    # shellcheck disable=SC2086
    $launcher "$cxx" "$work/movie.cpp" -o "$work/movie" $flags
    if ! (cd "$work/run" && "$work_abs/movie" "$work_abs/movie.mp4"); then
        echo "run_consumer: the installed platform library cannot read a movie" >&2
        exit 1
    fi
    echo "run_consumer: the installed movie reader reads"
fi
