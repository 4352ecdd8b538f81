#!/usr/bin/env python3
"""Mutation fuzzing of the file readers.

Takes the project's own workbook (.xlsx, binary .xlsb), OpenDocument (.ods), legacy (.xls),
PDF, schedule (.xer) and project (.cvz) fixtures (with --pdf also the .pdf files among the
fixtures), mutates them and runs the reader program on each mutant. Reports the
runs, the crashes (the program ended by a signal), the hangs (no answer
within --timeout seconds) and the peak memory of any one run (the reader and
the child processes it parses in). Crashing and hanging inputs are kept in
--keep. Exit status 1 when anything crashed or hung.

    fuzz_readers.py --driver build/tests/fuzz/corvane_fuzz_read \\
                    --fixtures tests/fixtures --seconds 600
"""
import argparse
import io
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile

READ_EXTENSIONS = (".xlsx", ".xlsb", ".ods", ".xls", ".xer", ".cvz")
INTERESTING = [b"0", b"-1", b"4294967295", b"1048577", b"XFE1", b"99999999999", b"&#0;", b"&x;",
               b"<", b">", b"\"", b"'", b"<![CDATA[", b"]]>", b"<!--", b"\xff\xfe", b"\x00",
               b"1e308", b"nan", b"%T", b"\t", b"\r\n"]


def collect_seeds(args, work):
    seeds = []
    made = os.path.join(work, "seeds")
    subprocess.run([args.driver, "--seeds", made], check=True)
    for name in sorted(os.listdir(made)):
        seeds.append(os.path.join(made, name))
    for root, _, files in os.walk(args.fixtures):
        for name in sorted(files):
            path = os.path.join(root, name)
            if name.endswith(READ_EXTENSIONS) and os.path.getsize(path) <= args.max_seed_bytes:
                seeds.append(path)
            elif name.endswith(".pdf") and args.pdf:
                seeds.append(path)
    return seeds


def mutate_bytes(data, rng):
    data = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        if not data:
            data += rng.randbytes(8)
            continue
        choice = rng.random()
        pos = rng.randrange(len(data))
        if choice < 0.35:
            data[pos] ^= 1 << rng.randrange(8)
        elif choice < 0.55:
            data[pos] = rng.choice((0x00, 0xFF, 0x7F, 0x80, rng.randrange(256)))
        elif choice < 0.70:
            token = rng.choice(INTERESTING)
            data[pos:pos + len(token)] = token
        elif choice < 0.80:
            end = min(len(data), pos + rng.randint(1, 64))
            del data[pos:end]
        elif choice < 0.90:
            end = min(len(data), pos + rng.randint(1, 256))
            data[pos:pos] = data[pos:end] * rng.randint(1, 16)
        else:
            # Little-endian counts and offsets of binary formats.
            width = rng.choice((2, 4))
            value = rng.choice((0, 1, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE, rng.randrange(1 << 16)))
            data[pos:pos + width] = (value & ((1 << (8 * width)) - 1)).to_bytes(width, "little")
    return bytes(data)


def mutate_zip(data, rng):
    """Mutates one member of a zip archive and packs it again, so the
    parsers behind the archive see the damage rather than a checksum."""
    try:
        source = zipfile.ZipFile(io.BytesIO(data))
        members = [(i, source.read(i)) for i in source.infolist()]
    except Exception:
        return mutate_bytes(data, rng)
    if not members:
        return mutate_bytes(data, rng)
    # The parts a reader parses: XML, and the record parts of binary workbooks.
    xml = [k for k, (i, _) in enumerate(members) if i.filename.endswith((".xml", ".rels", ".bin"))]
    k = rng.choice(xml) if xml and rng.random() < 0.9 else rng.randrange(len(members))
    info, body = members[k]
    members[k] = (info, mutate_bytes(body, rng))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for info, body in members:
            z.writestr(info.filename, body)
    return out.getvalue()


def run_one(driver, path, timeout):
    """Runs the reader; (status, peak resident kB). status: ok, crash or hang."""
    for attempt in range(20):
        try:
            proc = subprocess.Popen([driver, path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    start_new_session=True)
            break
        except OSError:  # the program is being rebuilt: wait for it
            if attempt == 19:
                raise
            time.sleep(1)
    deadline = time.monotonic() + timeout
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            proc.returncode = status
            peak = usage.ru_maxrss
            if os.WIFSIGNALED(status):
                return "crash", peak, os.WTERMSIG(status)
            return "ok", peak, 0
        if time.monotonic() > deadline:
            os.killpg(proc.pid, signal.SIGKILL)
            _, status, usage = os.wait4(proc.pid, 0)
            proc.returncode = status
            return "hang", usage.ru_maxrss, 0
        time.sleep(0.005)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--driver", required=True, help="the corvane_fuzz_read program")
    parser.add_argument("--fixtures", required=True, help="folder of fixtures, searched recursively")
    parser.add_argument("--seconds", type=float, default=60, help="how long to run")
    parser.add_argument("--runs", type=int, default=0, help="stop after this many runs (0: no limit)")
    parser.add_argument("--timeout", type=float, default=30, help="seconds before a run counts as a hang")
    parser.add_argument("--seed", type=int, default=None, help="random seed, for a run that can be repeated")
    parser.add_argument("--keep", default=None, help="folder for crashing and hanging inputs")
    parser.add_argument("--max-seed-bytes", type=int, default=2 << 20)
    parser.add_argument("--pdf", action="store_true", help="also mutate .pdf fixtures")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="corvane-fuzz-")
    try:
        seeds = collect_seeds(args, work)
        if not seeds:
            print("no seeds found", file=sys.stderr)
            return 2
        blobs = {s: open(s, "rb").read() for s in seeds}
        counts = {"runs": 0, "crashes": 0, "hangs": 0}
        by_kind = {}
        peak_kb = 0
        peak_input = ""
        start = time.monotonic()
        while time.monotonic() - start < args.seconds and (args.runs == 0 or counts["runs"] < args.runs):
            seed = rng.choice(seeds)
            ext = os.path.splitext(seed)[1]
            data = blobs[seed]
            mutant = mutate_zip(data, rng) if ext in (".xlsx", ".xlsb", ".ods", ".cvz") and rng.random() < 0.8 \
                else mutate_bytes(data, rng)
            path = os.path.join(work, "mutant" + ext)
            with open(path, "wb") as f:
                f.write(mutant)
            status, peak, sig = run_one(args.driver, path, args.timeout)
            counts["runs"] += 1
            kind = by_kind.setdefault(ext, {"runs": 0, "crashes": 0, "hangs": 0})
            kind["runs"] += 1
            if peak > peak_kb:
                peak_kb, peak_input = peak, os.path.basename(seed)
            if status != "ok":
                key = "crashes" if status == "crash" else "hangs"
                counts[key] += 1
                kind[key] += 1
                what = f"signal {sig}" if status == "crash" else "no answer"
                print(f"{status}: mutant of {os.path.basename(seed)} ({what})", flush=True)
                if args.keep:
                    os.makedirs(args.keep, exist_ok=True)
                    shutil.copy(path, os.path.join(args.keep, f"{status}-{counts['runs']}{ext}"))
        elapsed = time.monotonic() - start
        print(f"runs {counts['runs']} in {elapsed:.0f} s, crashes {counts['crashes']}, hangs {counts['hangs']}, "
              f"peak memory {peak_kb / 1024:.1f} MiB (a mutant of {peak_input})")
        for ext, k in sorted(by_kind.items()):
            print(f"  {ext}: runs {k['runs']}, crashes {k['crashes']}, hangs {k['hangs']}")
        return 1 if counts["crashes"] or counts["hangs"] else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
