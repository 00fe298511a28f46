#!/usr/bin/python3
"""Keeps the README and docs/ true of the program.

  check_docs.py options PROGRAM README
      The README's table of options (the rows of its "## Options" section whose first cell
      is `--name ARG`) names the same options, with the same argument words, as
      `PROGRAM --help`.

  check_docs.py examples --source DIR --build DIR [--frames N]
      Every command line of a fenced sh block in DIR/README.md and DIR/docs/*.md that runs
      the program (`build/game/Zipvane ...`, or `make run ...` as the Makefile turns it into
      one) runs with at most N frames (default 60) in a scratch folder laid out like the
      project's root, and must exit with status 0 and print nothing on standard error but
      the program's own "Zipvane: " lines. Runs with --window need a display; without one
      they fail.

  check_docs.py cpp MARKDOWN OUT
      Writes the fenced cpp blocks of MARKDOWN as one C++ file OUT that a program using the
      installed framework compiles and links (the consumer test does): each block's leading
      #include lines go to the file's top, the rest becomes the body of a function of its
      own, named after the block's line. The file's main() calls none of them unless its
      arguments name them by line (after `--documents DIR`, which chooses the Documents
      folder): the examples must compile and link; the run mode runs one. Fails when the page
      has no cpp block.

  check_docs.py run MARKDOWN PROGRAM TEXT EXPECTED
      Runs the cpp block of MARKDOWN that contains TEXT in PROGRAM (a build of the file the
      cpp mode writes), with the Documents folder chosen as a folder not made yet, nested in a
      scratch folder: the run must exit with status 0 and print EXPECTED.

  check_docs.py tests TESTING CTEST BUILD
      Every test that CTest lists in the build tree BUILD is named in TESTING (docs/testing.md)
      in backquotes: whole (`fuzz_script_summary`), by a pattern (`test_host_suite_*`,
      `fuzz_<name>`), or by the ending that a backquoted `_word` puts on the last whole name
      before it in place of that name's last `_` part (`test_engine_base`, `_packer` names
      test_engine_packer).

  check_docs.py picture --source DIR --build DIR
      The README's picture, docs/race.png, is what `make run` draws: the Makefile's run, as a
      reader types it, in a scratch folder, and its screenshot against the picture, pixel by
      pixel. When the game's drawing changes, refresh the picture with `make run` and
      `cp build/screenshot.png docs/race.png`.
"""
import concurrent.futures
import fnmatch
import os
import struct
import zlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

HELP_OPTION = re.compile(r"^  (--[a-z-]+)(?: ([A-Za-z]+))?(?:\s{2,}|$)")
TABLE_OPTION = re.compile(r"^\|\s*`(--[a-z-]+)(?: ([A-Za-z]+))?`\s*\|")
FENCE = re.compile(r"^```(\w*)\s*$")


def help_options(program):
    out = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        sys.exit(f"{program} --help: exit status {out.returncode}")
    return {m.group(1): m.group(2) for m in map(HELP_OPTION.match, out.stdout.splitlines()) if m}


def readme_options(readme):
    options, section = {}, None
    with open(readme, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                section = line[3:].strip()
                continue
            m = TABLE_OPTION.match(line)
            if section == "Options" and m:
                options[m.group(1)] = m.group(2)
    return options


def check_options(program, readme):
    program_opts, readme_opts = help_options(program), readme_options(readme)
    problems = []
    if not program_opts:
        problems.append("--help lists no option")
    for name, arg in program_opts.items():
        if name not in readme_opts:
            problems.append(f"{name}: in --help, not in the README's option table")
        elif readme_opts[name] != arg:
            problems.append(f"{name}: takes {arg or 'no value'} in --help, {readme_opts[name] or 'no value'} in the README")
    for name in readme_opts:
        if name not in program_opts:
            problems.append(f"{name}: in the README's option table, not in --help")
    for p in problems:
        print(f"check_docs: {readme}: {p}")
    if not problems:
        print(f"check_docs: the README's {len(readme_opts)} options are those of --help")
    return 1 if problems else 0


def shell_lines(path):
    """The command lines of the fenced sh blocks of a Markdown file: (line number, words)."""
    lines, fence, pending, start = [], None, "", 0
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            m = FENCE.match(raw)
            if m:
                fence = None if fence is not None else m.group(1)
                continue
            if fence not in ("sh", "shell", "bash"):
                continue
            text = raw.rstrip("\n")
            if not pending:
                start = number
                text = re.sub(r"^\$ ", "", text)
            if text.endswith("\\"):
                pending += text[:-1] + " "
                continue
            words = shlex.split(pending + text, comments=True)
            pending = ""
            if words:
                lines.append((start, words))
    return lines


def program_words(words, source, work):
    """The program's arguments a documented command line runs, or None for a line that does not run it."""
    if words[0] == "build/game/Zipvane":
        return words[1:]
    if words[:2] == ["make", "run"]:
        # As the Makefile has it: its recipe's last line runs the program, after emptying the
        # run's Documents folder.
        # Without the variables of a make this test may run under (CI's `make test
        # BUILD=build-asan` hands its command-line variables to the recipe's environment as
        # well as in MAKEFLAGS): the reader types the line in a shell of their own.
        inherited = ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "MAKEOVERRIDES", "BUILD", "JOBS", "CMAKE_ARGS", "RUN_ARGS")
        clean = {k: v for k, v in os.environ.items() if k not in inherited}
        dry = subprocess.run(["make", "-n", "-s", "-f", os.path.join(source, "Makefile"), "run"] + words[2:],
                             cwd=work, env=clean, capture_output=True, text=True, timeout=60)
        recipe = [l for l in dry.stdout.splitlines() if l.startswith("build/game/Zipvane")]
        if dry.returncode != 0 or not recipe:
            raise RuntimeError("make -n run gives no program line: " + dry.stdout + dry.stderr)
        shutil.rmtree(os.path.join(work, "build", "run-documents"), ignore_errors=True)
        return shlex.split(recipe[-1])[1:]
    return None


def capped(args, frames):
    out, i, seen = [], 0, False
    while i < len(args):
        a = args[i]
        if a == "--frames" and i + 1 < len(args):
            out += [a, str(min(int(args[i + 1]), frames))]
            i += 2
            seen = True
            continue
        if a.startswith("--frames="):
            a = "--frames=" + str(min(int(a.split("=", 1)[1]), frames))
            seen = True
        out.append(a)
        i += 1
    return out if seen else out + ["--frames", str(frames)]


def make_work(source, build):
    """A scratch folder laid out like the project's root: the build's program and tools, the
    source's scripts and docs; whatever a run writes lands in it."""
    work = tempfile.mkdtemp(prefix="zv-docs-")
    os.makedirs(os.path.join(work, "build"))
    for sub in ("game", "tools", "kit"):
        os.symlink(os.path.join(build, sub), os.path.join(work, "build", sub))
    for sub in ("scripts", "docs", "tests", "bundle"):
        os.symlink(os.path.join(source, sub), os.path.join(work, sub))
    os.makedirs(os.path.join(work, "home"))
    return work


def run_example(where, words, source, build, frames):
    """Runs one documented command line in a scratch folder of its own; returns its failure or None."""
    work = make_work(source, build)
    try:
        env = dict(os.environ, HOME=os.path.join(work, "home"))
        env.pop("XDG_DATA_HOME", None)
        # Under the sanitizers a window's run ends with a block the desktop's message bus
        # library (reached through SDL) never frees: not the program's, and the window tests
        # pass it over the same way.
        suppressions = os.path.join(work, "lsan.supp")
        with open(suppressions, "w") as f:
            f.write("leak:libdbus-1.so\n")
        lsan = env.get("LSAN_OPTIONS", "")
        env["LSAN_OPTIONS"] = (lsan + ":" if lsan else "") + "print_suppressions=0:suppressions=" + suppressions
        try:
            args = program_words(words, source, work)
        except RuntimeError as e:
            return f"{where}: {e}"
        if args is None:
            return None
        args = capped(args, frames)
        try:
            run = subprocess.run([os.path.join(work, "build/game/Zipvane")] + args, cwd=work, env=env,
                                 capture_output=True, text=True, timeout=300)
        except subprocess.TimeoutExpired:
            return f"{where}: Zipvane {shlex.join(args)}: still running after 300 s"
        stray = [l for l in run.stderr.splitlines() if not l.startswith("Zipvane: ")]
        if "--verbose" in args:
            stray = []
        if run.returncode != 0 or stray:
            return f"{where}: Zipvane {shlex.join(args)}: exit status {run.returncode}; standard error:\n{run.stderr}"
        return None
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_examples(source, build, frames):
    files = [os.path.join(source, "README.md")]
    docs = os.path.join(source, "docs")
    files += sorted(os.path.join(docs, f) for f in os.listdir(docs) if f.endswith(".md"))
    lines = []
    for path in files:
        for number, words in shell_lines(path):
            if words[0] == "build/game/Zipvane" or words[:2] == ["make", "run"]:
                lines.append((f"{os.path.relpath(path, source)}:{number}", words))
    # Each in a folder of its own, so that they can run side by side.
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        results = list(pool.map(lambda l: run_example(l[0], l[1], source, build, frames), lines))
    failures = [r for r in results if r is not None]
    for (where, words), result in zip(lines, results):
        print(f"check_docs: {where}: {shlex.join(words)}: {'FAILED' if result else 'ran'}")
    for f in failures:
        print(f"check_docs: {f}")
    print(f"check_docs: {len(lines)} documented runs, {len(failures)} failed")
    return 1 if failures or not lines else 0


def read_png(path):
    """(width, height, rows of RGBA bytes) of an 8-bit RGB or RGBA PNG without interlacing."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    at, idat, header = 8, b"", None
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    if header is None:
        raise ValueError(f"{path}: no header")
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA PNG files without interlacing are read")
    raw, stride = zlib.decompress(idat), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = row
        if channels == 3:
            rgba = bytearray(width * 4)
            rgba[0::4], rgba[1::4], rgba[2::4] = row[0::3], row[1::3], row[2::3]
            rgba[3::4] = b"\xff" * width
            row = rgba
        rows.append(bytes(row))
    return width, height, rows


def differing_pixels(a, b):
    """How many pixels of two pictures of one size differ by more than a rounding step in a
    channel (a renderer on another processor may round a blend differently)."""
    count = 0
    for row_a, row_b in zip(a, b):
        if row_a == row_b:
            continue
        for x in range(0, len(row_a), 4):
            if max(abs(row_a[x + k] - row_b[x + k]) for k in range(3)) > 8:
                count += 1
    return count


def check_picture(source, build):
    picture = os.path.join(source, "docs", "race.png")
    refresh = "refresh it: make run && cp build/screenshot.png docs/race.png"
    work = make_work(source, build)
    try:
        env = dict(os.environ, HOME=os.path.join(work, "home"))
        env.pop("XDG_DATA_HOME", None)
        args = program_words(["make", "run"], source, work)
        shot = [args[i + 1] for i, a in enumerate(args[:-1]) if a == "--screenshot"]
        if not shot:
            print("check_docs: make run writes no screenshot, so the README's picture shows nothing it draws")
            return 1
        run = subprocess.run([os.path.join(work, "build/game/Zipvane")] + args, cwd=work, env=env,
                             capture_output=True, text=True, timeout=900)
        if run.returncode != 0:
            print(f"check_docs: make run: exit status {run.returncode}; standard error:\n{run.stderr}")
            return 1
        drawn = read_png(os.path.join(work, shot[0]))
        shown = read_png(picture)
        if drawn[:2] != shown[:2]:
            print(f"check_docs: docs/race.png is {shown[0]}x{shown[1]}, make run draws {drawn[0]}x{drawn[1]}; {refresh}")
            return 1
        differ = differing_pixels(drawn[2], shown[2])
        total = drawn[0] * drawn[1]
        # A handful of pixels may round differently; a changed scene changes thousands.
        if differ > total // 1000:
            print(f"check_docs: docs/race.png is not what make run draws now: {differ} of {total} pixels differ; "
                  f"{refresh}")
            return 1
        print(f"check_docs: docs/race.png is what make run draws ({differ} of {total} pixels differ by a rounding)")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


def cpp_blocks(path):
    """The fenced cpp blocks of a Markdown file: (line number of the first line, lines)."""
    blocks, fence, current, start = [], None, [], 0
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            m = FENCE.match(raw)
            if m:
                if fence is None:
                    fence, current, start = m.group(1), [], number + 1
                else:
                    if fence == "cpp":
                        blocks.append((start, current))
                    fence = None
                continue
            if fence == "cpp":
                current.append(raw.rstrip("\n"))
    return blocks


def write_cpp_examples(markdown, out):
    blocks = cpp_blocks(markdown)
    if not blocks:
        print(f"check_docs: {markdown} has no cpp block", file=sys.stderr)
        return 1
    includes, bodies = [], []
    for start, lines in blocks:
        head = 0
        while head < len(lines) and (lines[head].startswith("#include") or not lines[head].strip()):
            if lines[head].strip() and lines[head] not in includes:
                includes.append(lines[head])
            head += 1
        body = "\n".join("    " + l if l else "" for l in lines[head:])
        bodies.append(f"// {os.path.basename(markdown)}, line {start}\nvoid docs_example_{start}() {{\n"
                      f"{body}\n}}\n")
    for needed in ("#include <cstdio>", "#include <cstring>", '#include "platform/foundation/Paths.h"'):
        if needed not in includes:
            includes.append(needed)
    table = "".join(f"        {{{start}, docs_example_{start}}},\n" for start, _ in blocks)
    main = ("// Runs the examples its arguments name by line, after `--documents DIR` if given.\n"
            "int main(int argc, char** argv) {\n"
            "    static const struct { int line; void (*run)(); } examples[] = {\n" + table + "    };\n"
            "    for (int i = 1; i < argc; ++i) {\n"
            "        if (std::strcmp(argv[i], \"--documents\") == 0 && i + 1 < argc) {\n"
            "            zvp::Paths::SetDocumentsDir(argv[++i]);\n"
            "            continue;\n"
            "        }\n"
            "        bool found = false;\n"
            "        for (const auto& e : examples)\n"
            "            if (e.line == std::atoi(argv[i])) { e.run(); found = true; }\n"
            "        if (!found) { std::fprintf(stderr, \"no example at line %s\\n\", argv[i]); return 2; }\n"
            "    }\n"
            "    return 0;\n"
            "}\n")
    with open(out, "w", encoding="utf-8") as f:
        f.write(f"// Written by check_docs.py from {os.path.basename(markdown)}: its cpp blocks, each a function.\n")
        f.write("\n".join(includes) + "\n#include <cstdlib>\n\n")
        for i, (start, _) in enumerate(blocks):
            f.write(f"void docs_example_{start}();\n")
        f.write("\n" + "\n".join(bodies) + "\n" + main)
    print(f"check_docs: {len(blocks)} cpp blocks of {markdown} written to {out}")
    return 0


def run_cpp_example(markdown, program, text, expected):
    found = [start for start, lines in cpp_blocks(markdown) if any(text in l for l in lines)]
    if len(found) != 1:
        print(f"check_docs: {len(found)} cpp blocks of {markdown} contain {text!r}, one expected")
        return 1
    scratch = tempfile.mkdtemp(prefix="zv-docs-run-")
    try:
        documents = os.path.join(scratch, "user", "app", "Documents")
        out = subprocess.run([os.path.abspath(program), "--documents", documents, str(found[0])], cwd=scratch, capture_output=True,
                             text=True, timeout=120)
        where = f"{os.path.basename(markdown)}, line {found[0]}"
        if out.returncode != 0 or expected not in out.stdout:
            print(f"check_docs: the example at {where} with a Documents folder not made yet: exit status "
                  f"{out.returncode}, printed {out.stdout!r} {out.stderr!r}, {expected!r} expected")
            return 1
        print(f"check_docs: the example at {where} printed {expected!r}")
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def documented_test_patterns(path, text=None):
    """The test names a Markdown file gives in backquotes, as shell patterns, in the file's order:
    `<word>` stands for any name, and `_ending` replaces the last `_` part of the whole name
    before it."""
    if text is None:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    words = re.findall(r"`([A-Za-z0-9_*<>.-]+)`", text)
    patterns, whole = [], None
    for word in words:
        if word.startswith("_"):
            if whole is None or "_" not in whole.lstrip("_"):
                continue
            word = whole[:whole.rindex("_")] + word
        else:
            whole = word
        patterns.append(re.sub(r"<[^>]*>", "*", word))
    return patterns


def ctest_names(ctest, build):
    out = subprocess.run([ctest, "-N"], cwd=build, capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        raise RuntimeError(f"ctest -N in {build}: exit status {out.returncode}: {out.stderr}")
    return [m.group(1) for m in re.finditer(r"^\s*Test\s+#\d+: (\S+)\s*$", out.stdout, re.M)]


def check_tests(testing, ctest, build):
    try:
        names = ctest_names(ctest, build)
    except (RuntimeError, OSError, subprocess.TimeoutExpired) as e:
        print(f"check_docs: {e}")
        return 1
    patterns = documented_test_patterns(testing)
    missing = [n for n in names if not any(fnmatch.fnmatchcase(n, p) for p in patterns)]
    for name in missing:
        print(f"check_docs: {testing}: the test {name} is not named (add it where the page lists its kind of test)")
    # The other way: every program the suites' table lists, and every test_ name anywhere on
    # the page, is a test CTest runs, so the page names none that is gone or never was.
    with open(testing, encoding="utf-8") as f:
        page = f.read()
    suites = re.search(r"^## The suites\n(.*?)(?=^## )", page, re.M | re.S)
    table = "\n".join(l for l in (suites.group(1) if suites else "").splitlines() if l.startswith("|"))
    listed = [p for p in documented_test_patterns(testing, table) if "_" in p and re.fullmatch(r"[a-z0-9_*]+", p)]
    listed += [p for p in patterns if p.startswith("test_")]
    stale = sorted({p for p in listed if not any(fnmatch.fnmatchcase(n, p) for n in names)})
    for pattern in stale:
        print(f"check_docs: {testing}: {pattern} is named but CTest lists no such test")
    if not suites:
        print(f"check_docs: {testing} has no section \"## The suites\"")
        stale.append("")
    if not names:
        print(f"check_docs: ctest lists no test in {build}")
    else:
        print(f"check_docs: {len(names) - len(missing)} of the {len(names)} tests of {build} are named in {testing}")
    return 1 if missing or stale or not names else 0


def main(argv):
    if len(argv) == 4 and argv[0] == "tests":
        return check_tests(argv[1], argv[2], argv[3])
    if len(argv) == 5 and argv[0] == "run":
        return run_cpp_example(argv[1], argv[2], argv[3], argv[4])
    if len(argv) == 3 and argv[0] == "options":
        return check_options(argv[1], argv[2])
    if len(argv) == 3 and argv[0] == "cpp":
        return write_cpp_examples(argv[1], argv[2])
    if argv and argv[0] in ("examples", "picture"):
        opts = dict(zip(argv[1::2], argv[2::2]))
        if "--source" in opts and "--build" in opts and argv[0] == "picture":
            return check_picture(os.path.abspath(opts["--source"]), os.path.abspath(opts["--build"]))
        if "--source" in opts and "--build" in opts:
            return check_examples(os.path.abspath(opts["--source"]), os.path.abspath(opts["--build"]),
                                  int(opts.get("--frames", "60")))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
