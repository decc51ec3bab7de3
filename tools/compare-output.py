#!/usr/bin/env python3
"""Runs one pricedesk-data binary over a fixed corpus and compares two runs.

  compare-output.py corpus DATA BIN > tests/compare/corpus.txt
      writes the corpus for the catalogue in DATA (every style of every
      model, as BIN's export lists them) followed by the hand-written cases
      of tests/compare/cases.txt
  compare-output.py run BIN OUT [CORPUS]
      runs every case of CORPUS (default tests/compare/corpus.txt) with BIN
      and records its stdout, stderr and exit status under OUT
  compare-output.py compare OLD NEW [EXPECTED]
      compares two runs byte for byte; cases named in EXPECTED (default
      tests/compare/expected-diffs.txt; one shell-style pattern a line) may
      differ and are listed as such.  Exit status 1 on any other difference.

A corpus line is NAME<TAB>STDIN<TAB>ARGS: STDIN is "-" (none) or the name
of a file of tests/compare/ fed to the command, ARGS the command's
arguments, split as a shell would.  Every case runs in a scratch tree that
holds a copy of the bundled catalogue as data/, the tool fixtures as
fixtures/, and damaged copies of each bundled file as damaged/KIND-FILE/
(the same damage, byte for byte, in every run), so that file names in
messages are the same from run to run.
"""
import fnmatch
import json
import os
import shlex
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
HERE = os.path.join(ROOT, "tests", "compare")


def catalogue_cases(data, binary):
    """Every style with every form and flag, each option selected alone,
    and one batch request per style."""
    export = subprocess.run([binary, "export", data, "--json"], capture_output=True, check=True)
    catalogue = json.loads(export.stdout)
    cases = []
    batch = []
    for make_file in catalogue["make_files"]:
        for make in make_file["makes"]:
            for model in make["models"]:
                options = [o["code"] for o in model.get("options", []) if o["code"]]
                for style in model.get("styles", []):
                    vehicle = ["quote", "data", "--make-file", str(make_file["number"]),
                               "--make", make["make"], "--model", model["model"],
                               "--style", style["code"]]
                    tag = "%d/%s/%s/%s" % (make_file["number"], make["make"], model["model"], style["code"])
                    for extra in (["--form", "1"], ["--form", "2"], ["--form", "3"],
                                  ["--show-all"], ["--list-only"], ["--form", "3", "--show-all", "--list-only"],
                                  ["--json"], ["--json", "--form", "3", "--show-all"]):
                        cases.append(("quote %s %s" % (tag, " ".join(extra)), "-", vehicle + extra))
                    for code in options:
                        cases.append(("select %s %s" % (tag, code), "-", vehicle + ["--select", code]))
                        cases.append(("select-json %s %s" % (tag, code), "-",
                                      vehicle + ["--select", code, "--json"]))
                    deal = ["deal"] + vehicle[1:] + ["--apr", "6.5", "--term", "48", "--tax", "7"]
                    cases.append(("deal %s" % tag, "-", deal))
                    for form, code in zip((1, 2, 3), [None] + options[:2]):
                        request = {"make_file": make_file["number"], "make": make["make"],
                                   "model": model["model"], "style": style["code"], "form": form}
                        if code:
                            request["select"] = [code]
                        batch.append(json.dumps(request))
                        request = dict(request, format="text", select=options[:4])
                        batch.append(json.dumps(request))
    with open(os.path.join(HERE, "catalogue-batch.jsonl"), "w") as out:
        out.write("\n".join(batch) + "\n")
    cases.append(("batch catalogue", "catalogue-batch.jsonl", ["quote", "data", "--batch"]))
    return cases


def write_corpus(data, binary):
    for name, stdin, args in catalogue_cases(data, binary):
        print("%s\t%s\t%s" % (name, stdin, shlex.join(args)))
    with open(os.path.join(HERE, "cases.txt")) as hand:
        for line in hand:
            if line.strip() and not line.startswith("#"):
                sys.stdout.write(line)


DAMAGE_KINDS = ("empty", "half", "no-eof", "every-third-line", "flipped", "long-line", "nul")


def damaged(text, kind):
    """The bytes of a data file damaged one way; deterministic."""
    lines = text.split(b"\n")
    if kind == "empty":
        return b""
    if kind == "half":
        return text[: len(text) // 2]
    if kind == "no-eof":
        return b"\n".join(l for l in lines if not l.lower().startswith(b"*eof"))
    if kind == "every-third-line":
        return b"\n".join(l for i, l in enumerate(lines) if i % 3 != 2)
    if kind == "flipped":
        out = bytearray(text)
        for at in range(7, len(out), 53):
            out[at] ^= 0x5A
        return bytes(out)
    if kind == "long-line":
        return b"\n".join(l + b"X" * 300 if i % 7 == 3 else l for i, l in enumerate(lines))
    if kind == "nul":
        return b"\n".join(l[:5] + b"\0" + l[5:] if i % 5 == 1 else l for i, l in enumerate(lines))
    raise ValueError(kind)


def make_tree(tree):
    if os.path.exists(tree):
        shutil.rmtree(tree)
    os.makedirs(tree)
    shutil.copytree(os.path.join(ROOT, "data"), os.path.join(tree, "data"))
    shutil.copytree(os.path.join(ROOT, "tests", "fixtures", "tools"), os.path.join(tree, "fixtures"))
    shutil.copytree(os.path.join(ROOT, "tests", "fixtures", "hostile"), os.path.join(tree, "hostile"))
    data = os.path.join(ROOT, "data")
    files = sorted(f for f in os.listdir(data) if f.endswith(".93"))
    files += ["styles/" + f for f in sorted(os.listdir(os.path.join(data, "styles")))]
    for kind in DAMAGE_KINDS:
        for name in files:
            where = os.path.join(tree, "damaged", "%s-%s" % (kind, name.replace("/", "-")))
            shutil.copytree(data, where)
            with open(os.path.join(data, name), "rb") as f:
                text = f.read()
            with open(os.path.join(where, name), "wb") as f:
                f.write(damaged(text, kind))


def damage_cases(tree):
    """check, lint, export and a quote of every model of the make files, on
    every damaged tree."""
    cases = []
    for name in sorted(os.listdir(os.path.join(tree, "damaged"))):
        where = "damaged/" + name
        cases.append(("damaged %s check" % name, "-", ["check", where, "--verbose"]))
        cases.append(("damaged %s check-json" % name, "-", ["check", where, "--json"]))
        cases.append(("damaged %s lint" % name, "-", ["lint", where]))
        cases.append(("damaged %s export" % name, "-", ["export", where, "--json"]))
        cases.append(("damaged %s batch" % name, "catalogue-batch.jsonl", ["quote", where, "--batch"]))
        cases.append(("damaged %s diff" % name, "-", ["diff", "data", where]))
    return cases


def read_corpus(path):
    cases = []
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            name, stdin, args = line.split("\t", 2)
            cases.append((name, stdin, shlex.split(args)))
    return cases


def case_file(name):
    return "".join(c if c.isalnum() or c in "-._" else "_" for c in name)[:150] + "-%08x" % (
        hash_name(name))


def hash_name(name):
    h = 2166136261
    for b in name.encode():
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def run(binary, out, corpus):
    binary = os.path.abspath(binary)
    out = os.path.abspath(out)
    tree = os.path.join(out, "tree")
    make_tree(tree)
    results = os.path.join(out, "results")
    if os.path.exists(results):
        shutil.rmtree(results)
    os.makedirs(results)
    cases = read_corpus(corpus) + damage_cases(tree)
    env = dict(os.environ, LC_ALL="C", TZ="UTC")
    env.pop("PRICEDESK_PRINTER", None)

    def one(case):
        name, stdin, args = case
        feed = b""
        if stdin != "-":
            with open(os.path.join(HERE, stdin), "rb") as f:
                feed = f.read()
        try:
            done = subprocess.run([binary] + args, input=feed, capture_output=True, cwd=tree,
                                  env=env, timeout=120)
            status, stdout, stderr = done.returncode, done.stdout, done.stderr
        except subprocess.TimeoutExpired:
            status, stdout, stderr = "timeout", b"", b""
        # The scratch tree's own place is the one thing that differs from
        # run to run.
        stdout, stderr = (x.replace(tree.encode(), b"<tree>") for x in (stdout, stderr))
        record = b"case: %s\nexit: %s\n--- stdout\n%s\n--- stderr\n%s" % (
            name.encode(), str(status).encode(), stdout, stderr)
        with open(os.path.join(results, case_file(name)), "wb") as f:
            f.write(record)
        return name

    with ThreadPoolExecutor(max_workers=int(os.environ.get("COMPARE_JOBS", "6"))) as pool:
        names = list(pool.map(one, cases))
    with open(os.path.join(out, "cases.txt"), "w") as f:
        f.write("\n".join(names) + "\n")
    print("%d cases run into %s" % (len(names), results))


def compare(old, new, expected_path):
    patterns = []
    if os.path.exists(expected_path):
        with open(expected_path) as f:
            patterns = [l.rstrip("\n") for l in f if l.strip() and not l.startswith("#")]
    with open(os.path.join(old, "cases.txt")) as f:
        names = [l.rstrip("\n") for l in f if l.strip()]
    with open(os.path.join(new, "cases.txt")) as f:
        new_names = set(l.rstrip("\n") for l in f if l.strip())
    unexpected, allowed = [], []
    for name in names:
        if name not in new_names:
            unexpected.append((name, "missing from the new run"))
            continue
        with open(os.path.join(old, "results", case_file(name)), "rb") as f:
            a = f.read()
        with open(os.path.join(new, "results", case_file(name)), "rb") as f:
            b = f.read()
        if a == b:
            continue
        if any(fnmatch.fnmatchcase(name, p) for p in patterns):
            allowed.append(name)
        else:
            unexpected.append((name, first_difference(a, b)))
    for name in allowed:
        print("expected difference: %s" % name)
    for name, why in unexpected:
        print("DIFFERS: %s\n%s" % (name, why))
    print("%d cases, %d identical, %d expected differences, %d unexpected" % (
        len(names), len(names) - len(allowed) - len(unexpected), len(allowed), len(unexpected)))
    return 1 if unexpected else 0


def first_difference(a, b):
    la, lb = a.split(b"\n"), b.split(b"\n")
    for i in range(max(len(la), len(lb))):
        x = la[i] if i < len(la) else b"<end>"
        y = lb[i] if i < len(lb) else b"<end>"
        if x != y:
            return "  line %d\n  old: %r\n  new: %r" % (i + 1, x[:300], y[:300])
    return "  (same lines, different bytes)"


def main(argv):
    if len(argv) >= 4 and argv[1] == "corpus":
        write_corpus(argv[2], argv[3])
        return 0
    if len(argv) in (4, 5) and argv[1] == "run":
        run(argv[2], argv[3], argv[4] if len(argv) == 5 else os.path.join(HERE, "corpus.txt"))
        return 0
    if len(argv) in (4, 5) and argv[1] == "compare":
        return compare(argv[2], argv[3],
                       argv[4] if len(argv) == 5 else os.path.join(HERE, "expected-diffs.txt"))
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
