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
(cd "$work/run" && XDG_DATA_HOME="$work_abs/xdg" "$work_abs/build/wyx_consumer") >"$work/consumer.out" ||
    { cat "$work/consumer.out"; exit 1; }
cat "$work/consumer.out"
# The library's diagnostic lines come on standard output (the consumer's failed request's).
if ! grep -qx '\[NetHttpClient\] : response failed' "$work/consumer.out"; then
    echo "run_consumer: the HTTP client's log line is not on standard output" >&2
    exit 1
fi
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

    # The splash as a host runs it (the framework page's loop, on the fixed-step clock) with a
    # movie that is missing, has lost its index, is cut short among its pictures, or is whole:
    # what the host sees is the end's frame and the pictures shown; the library prints nothing.
    cat >"$work/splash.cpp" <<'CPP'
#include <cstdio>

#include "framework/core/App.h"
#include "platform/avfoundation/Player.h"
#include "platform/foundation/Paths.h"
#include "platform/runloop/RunLoop.h"
#include "platform/time/HostClock.h"
#include "platform/uikit/Screen.h"
using WyxExtension::App;
static int frame = 0, playing = -1, ended = -1;
int main(int argc, char** argv) {
    if (argc != 3) return 2;
    zvp::Paths::SetBundleResourceDir(argv[1]);
    zvp::HostClock::SetFixedStep(true);
    zvp::Screen::SetMain({667, 375}, 2.0);
    App::setCallBackKavoState([](App::KAVO_WYX_STATE state) {
        (state == App::KAVO_WYX_STATE_INTRO_PLAYING ? playing : ended) = frame;
    });
    int pictures = 0;
    for (frame = 0; frame < 600 && ended < 0; ++frame) {
        zvp::HostClock::BeginFrame();
        zvp::RunLoop::Main().RunOnce();
        WyxExtension::WyxUpdate(1.0f / 60.0f);
        for (const auto& layer : zvp::PlayerLayer::OnScreen())
            if (layer->CurrentPicture()) ++pictures;
    }
    FILE* report = std::fopen(argv[2], "w");
    if (!report) return 2;
    std::fprintf(report, "%d %d %d %d\n", playing, ended, pictures, App::isGamePause() ? 1 : 0);
    return std::fclose(report) == 0 ? 0 : 2;
}
CPP
    # shellcheck disable=SC2086
    $launcher "$cxx" "$work/splash.cpp" -o "$work/splash_host" $flags
    /usr/bin/ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=s=160x90:r=30:d=3 -c:v mpeg4 -pix_fmt yuv420p \
        -f mp4 "$work/index_last.mp4"
    /usr/bin/ffmpeg -nostdin -loglevel error -y -i "$work/index_last.mp4" -c copy -movflags +faststart \
        -f mp4 "$work/index_first.mp4"
    for case in missing index_lost cut whole; do
        movies=$work/splash/$case/Frameworks/WyxExtensionFw_NoAds.framework
        mkdir -p "$movies"
        case $case in
        index_lost) head -c "$(($(wc -c <"$work/index_last.mp4") / 2))" "$work/index_last.mp4" >"$movies/Kavo_720.mp4" ;;
        cut) head -c "$(($(wc -c <"$work/index_first.mp4") / 2))" "$work/index_first.mp4" >"$movies/Kavo_720.mp4" ;;
        whole) cp "$work/index_first.mp4" "$movies/Kavo_720.mp4" ;;
        esac
        (cd "$work/run" && XDG_DATA_HOME="$work_abs/xdg" "$work_abs/splash_host" "$work_abs/splash/$case" \
            "$work_abs/splash/$case.report") >"$work/splash/$case.out" 2>"$work/splash/$case.err" ||
            { cat "$work/splash/$case.err"; echo "run_consumer: the splash host failed ($case)" >&2; exit 1; }
        read -r playing ended pictures paused <"$work/splash/$case.report"
        # The state callback hears the start, then the end: at once and with no picture for a
        # movie that cannot be opened, early for one cut short, after its 3 s for the whole one.
        case $case in
        missing | index_lost) ok=$((ended == playing && pictures == 0)) ;;
        cut) ok=$((ended > playing + 20 && ended < playing + 150 && pictures > 0)) ;;
        whole) ok=$((ended >= playing + 175 && ended <= playing + 185 && pictures > 0)) ;;
        esac
        if [ "$playing" -lt 0 ] || [ "$paused" -ne 0 ] || [ "$ok" -ne 1 ] || [ -s "$work/splash/$case.out" ]; then
            echo "run_consumer: the splash with the movie $case: started at frame $playing, ended at $ended," \
                "$pictures pictures, paused $paused, printed: $(cat "$work/splash/$case.out")" >&2
            exit 1
        fi
    done
    echo "run_consumer: a splash whose movie cannot be played ends early and prints nothing"
fi
