#!/usr/bin/env python3
"""Makes the seed corpus of every fuzz target (fuzz/corpus/<target>/) and the dictionaries (fuzz/dict/).

Every seed comes from the project itself (fuzz/corpus/README.md lists the sources per target):
  - files the tests write: the test suites run with TN_FUZZ_SEEDS set keep what they hand to a reader
    (platform/testsupport/FuzzSeeds.h), and the carousel simulator keeps the bytes it sends;
  - the library's own writers: fuzz_seed_writer (fuzz/SeedWriter.cpp) writes the codecs' output, IFF chunk trees
    and object streams of the fuzz classes;
  - the tests' golden and data files, as they are or framed the way the target reads its input.
The LZSS corpus (a merged fuzzing corpus) is not touched. Files named regress-* are regression inputs and stay.

  python3 fuzz/seeds/make_corpus.py [--build build/default] [--no-tests] [--targets TARGET ...]

The build must hold fuzz_seed_writer, the test executables listed in TEST_RUNS, CarouselInstrumentSim and
PlateInstrumentSim.
"""

import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CORPUS = ROOT / "fuzz" / "corpus"
DICTS = ROOT / "fuzz" / "dict"

# The targets whose corpus this script makes (the corpus folder is the target without "_fuzz").
TARGETS = [
    "abt_sections", "atf_data", "atf_extract", "atf_import", "binary_reader", "br1", "bwt", "carousel_frame",
    "config_file", "hald_command", "hald_request", "iff_chunk", "kit_file", "language_file", "object_file",
    "relquant_transfer", "sample_editor", "sax_parser", "script", "tc_xml_reader", "xml_reader",
    "plate_line", "board_line", "firmware_file", "carousel_processor",
]

# The test runs that keep seeds: executable, GoogleTest filter, the targets whose seeds the run keeps.
PLATE = ("plate_line", "board_line", "firmware_file")
TEST_RUNS = [
    ("sub25_tests", "AtfExtract*:*Atf*", ("atf_data", "atf_extract", "atf_import")),
    ("sub25_import_tests", "*", ("atf_import",)),
    ("sub6_store_tests", "ChunkProcessor*", ("hald_request", "hald_command")),
    ("sub32_transfer_tests", "*", ("relquant_transfer",)),
    ("sub37_tests", "*", ("sample_editor",)),
    ("sub41_gui", "*Language*:*Dictionar*", ("language_file",)),
    ("sub43_tests", "ScriptEngine*", ("script",)),
    ("sub36_tests", "*", ("carousel_frame", "carousel_processor")),
    ("sub13_tests", "*", PLATE),
    ("sub14_tests", "*", PLATE),
    ("sub16_tests", "*", PLATE),
]

MOST_FILES = 60          # per target and source
MOST_FILE_BYTES = 64 * 1024
MOST_TARGET_BYTES = 300 * 1024

DATA = ROOT / "model" / "support" / "tests" / "data"


def data(*names, folder=DATA):
    return [folder / n for n in names]


ABT_FILES = data("abtfile.golden.abt", "ccc.golden.abt", "writer.golden.abt")
ABT_TEXTS = data("cc.golden.txt", "programs.golden.txt", "samples.golden.txt", "standards.golden.txt",
                 "summary.golden.txt")
ABT_XML = data("abtfile.golden.xml", "base_abtfile.golden.xml", "cc.golden.xml", "programs.golden.xml",
               "samples.golden.xml", "standards.golden.xml")
ATF_SETS = [data("abtfile.golden.abt", "flo24.golden.flo", "tem.golden.tem"),
            data("ccc.golden.abt", "flo32.golden.flo", "tem.golden.tem"),
            data("writer.golden.abt", "vkt1.golden.flo", "tem.golden.tem")]
ATF_XML = data("atfdata.golden.xml", "atffileflo.golden.xml", "atffiletem.golden.xml", "samfile.golden.xml")
IFF_FILES = data("atffileflo.golden.iff", "atffiletem.golden.iff")
CONFIG_FILES = (sorted((ROOT / "foundation/framework/config/tests/data").glob("*.sxc")) +
                [ROOT / "foundation/framework/config/tests/data/Instrument Setup.ini",
                 ROOT / "analysis/relquant/transfer/tests/data/PlateModel.sxc"])
KIT_FILES = data("ann.golden.tnkit", "ann.golden.ztkb", "builderinfo.golden.xml", "installerinfo.golden.xml",
                 "developer.golden.xml", "kit.golden.xml", "signeddata.golden.xml", "certificate.golden.xml",
                 "kitlist.golden.xml")
OBJECT_FILES = (data("abc.golden.kxo", "policy.templates.golden.xml", "kit.golden.xml") +
                [ROOT / "persistence/tests/data/objectdata.golden.xml"])
EDITOR_DIR = ROOT / "model/conversion/sampleeditor/tests/data"
STREAM_XML = [ROOT / "foundation/base/streams/tests/data/object-graph.xml",
              ROOT / "foundation/base/streams/tests/data/object-graph-positional.xml"]
# Small files of several kinds, for the codecs' round trips and, encoded, for their decoders.
CODEC_INPUTS = (data("abtfile.golden.abt", "atffileflo.golden.iff", "matexport.golden.mat", "flo24.golden.flo") +
                [ROOT / "foundation/base/streams/tests/data/object-graph.bin",
                 ROOT / "service/framework/objects/tests/data/qs_messages.bin",
                 ROOT / "persistence/tests/data/uu.golden"])
# Intel HEX files of the tests.
HEX_FILES = [ROOT / "foundation/base/strings/tests/data/firmware.hex"]
XML_FILES = sorted(set(ABT_XML + ATF_XML + STREAM_XML + [f for f in CONFIG_FILES if f.suffix == ".sxc"] +
                       data("policy.templates.golden.xml", "kitlist.golden.xml", "signeddata.golden.xml") +
                       [EDITOR_DIR / "TNSampleEditor.golden.xml",
                        ROOT / "service/program/data/VKTServiceStartup.xml"]))


class Corpus:
    """The seeds of one target: named by where they come from and a hash, kept within the size limits."""

    def __init__(self, name):
        self.name = name
        self.folder = CORPUS / name
        self.files = {}  # content hash -> (file name, bytes)

    def add(self, tag, content):
        if not content or len(content) > MOST_FILE_BYTES:
            return
        digest = hashlib.sha1(content).hexdigest()
        if digest not in self.files:
            self.files[digest] = (f"{tag}-{digest[:12]}", content)

    def write(self):
        self.folder.mkdir(parents=True, exist_ok=True)
        for old in self.folder.iterdir():
            if old.is_file() and not old.name.startswith("regress-"):
                old.unlink()
        total = 0
        # Smaller seeds first: when the limit cuts, the many small ones stay.
        for name, content in sorted(self.files.values(), key=lambda nc: (len(nc[1]), nc[0])):
            if total + len(content) > MOST_TARGET_BYTES:
                break
            (self.folder / name).write_bytes(content)
            total += len(content)
        return total


def read(path):
    return Path(path).read_bytes()


def tag_of(path):
    return re.sub(r"[^A-Za-z0-9.]+", "_", Path(path).name)


def gather(folder, corpus, tag, transform=lambda b: [b], most=MOST_FILES):
    """Seeds a program kept in folder (smallest first, at most `most`)."""
    if not folder.is_dir():
        return 0
    files = sorted((f for f in folder.iterdir() if f.is_file()), key=lambda f: (f.stat().st_size, f.name))
    count = 0
    for f in files:
        for content in transform(read(f)):
            if count >= most:
                return count
            before = len(corpus.files)
            corpus.add(tag, content)
            count += len(corpus.files) - before
    return count


def drop_slow(build, target):
    """Leaves out the seeds its target's replay takes seconds for (a script that sleeps, say): a fuzzing run would
    report them as hangs, and the replay tests would wait for them. Measured twice, as a loaded machine is slow."""
    replay = build / "bin" / f"{target}_fuzz_replay"
    if not replay.exists():
        return 0
    slow = 0
    for f in sorted((CORPUS / target).iterdir()):
        if not f.is_file() or f.name.startswith("regress-"):
            continue
        # The target's own setup (a framework, a store) is measured against an empty run.
        if all(run_time(replay, build, f) > 3 + setup_time(replay, build) for _ in range(2)):
            f.unlink()
            slow += 1
    return slow


def run_time(replay, build, seed):
    start = time.monotonic()
    try:
        subprocess.run([str(replay), str(seed)], cwd=build, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=10)
    except subprocess.TimeoutExpired:
        pass
    return time.monotonic() - start


SETUP = {}


def setup_time(replay, build):
    if replay not in SETUP:
        with tempfile.NamedTemporaryFile() as empty:
            start = time.monotonic()
            subprocess.run([str(replay), empty.name], cwd=build, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=60)
            SETUP[replay] = time.monotonic() - start
    return SETUP[replay]


def run_tests(build, kept, selected):
    env = dict(os.environ, TN_FUZZ_SEEDS=str(kept), QT_QPA_PLATFORM="offscreen")
    for exe, flt, targets in TEST_RUNS:
        if not selected.intersection(targets):
            continue
        path = build / "bin" / exe
        if not path.exists():
            sys.exit(f"missing {path}: build it first")
        print(f"running {exe} --gtest_filter={flt}", flush=True)
        # The seeds are what matters here, not the verdict; a failing test still kept its inputs.
        subprocess.run([str(path), f"--gtest_filter={flt}", "--gtest_brief=1"], cwd=build, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=1200)


def iff_ids(content, ids, depth=0):
    """The chunk identifiers of an IFF byte string (groups walked), for the dictionaries."""
    at = 0
    while at + 8 <= len(content) and depth < 16:
        head = content[at:at + 4]
        if not re.fullmatch(rb"[A-Za-z0-9 ?+]{4}", head):
            return
        length = int.from_bytes(content[at + 4:at + 8], "big")
        body = content[at + 8:at + 8 + length]
        ids.add(head)
        if head in (b"FORM", b"LIST", b"CAT ", b"PROP") and len(body) >= 4:
            ids.add(body[:4])
            iff_ids(body[4:], ids, depth + 1)
        at += 8 + length + (length & 1)


def frames(content):
    """The controller-link frames of a byte string (type, body), as far as they are whole."""
    at = 0
    while at + 4 <= len(content):
        kind = int.from_bytes(content[at:at + 2], "big")
        length = int.from_bytes(content[at + 2:at + 4], "big")
        if at + 4 + length > len(content):
            return
        yield kind, content[at + 4:at + 4 + length]
        at += 4 + length


def plate_pieces(stream):
    """The plate line target's other inputs cut from the frames the simulator sent: controller information (1),
    message-channel messages (2), software versions (3) and system events (4)."""
    pieces = []
    for kind, body in frames(stream[1:]):
        if kind == 13:
            pieces.append(b"\x01" + body)
        elif 11 <= kind <= 20:
            pieces.append(b"\x02" + bytes([kind - 11]) + body)
            lines = body.replace(b"\r\n", b"\n").split(b"\n")
            if kind == 14 and len(lines) >= 3 and lines[2].strip().isdigit():
                pieces.append(b"\x04" + int(lines[2].strip()).to_bytes(2, "big") + b"\r\n".join(lines[3:]))
        elif kind == 1 and b"\n" in body:
            version = body.split(b"\n")[1].strip()
            pieces.append(b"\x03" + version + b"\n" + version)
    return pieces


def xml_words(contents):
    words = set()
    for c in contents:
        text = c.decode("utf-8", "replace")
        words.update("<" + t for t in re.findall(r"<([A-Za-z_][\w.:-]*)", text))
        words.update(a + "=" for a in re.findall(r"\s([A-Za-z_][\w.:-]*)=\"", text))
    return words


def write_dict(name, tokens, comment):
    DICTS.mkdir(parents=True, exist_ok=True)
    lines = [f"# {comment}", "# Made by fuzz/seeds/make_corpus.py."]
    for t in sorted(tokens):
        if isinstance(t, str):
            t = t.encode("utf-8")
        if not t or len(t) > 64:
            continue
        escaped = "".join(chr(b) if 32 <= b < 127 and b not in (34, 92) else f"\\x{b:02X}" for b in t)
        lines.append(f'"{escaped}"')
    (DICTS / f"{name}.dict").write_text("\n".join(lines) + "\n")


XML_SYNTAX = ['<?xml version="1.0" encoding="UTF-8"?>', "<!--", "-->", "<![CDATA[", "]]>", "<!DOCTYPE", "&amp;",
              "&lt;", "&gt;", "&quot;", "&apos;", "&#x", "&#", "/>", "</", "<?", "?>", 'encoding="', 'standalone="']


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(ROOT / "build" / "default"))
    parser.add_argument("--no-tests", action="store_true", help="leave out the seeds the test runs keep")
    parser.add_argument("--targets", nargs="+", choices=TARGETS, metavar="TARGET",
                        help="make only these corpora (and run only the tests that keep their seeds)")
    args = parser.parse_args()
    selected = set(args.targets or TARGETS)
    build = Path(args.build).resolve()
    corpora = {t: Corpus(t) for t in TARGETS}
    with tempfile.TemporaryDirectory(prefix="fuzzseeds-") as tmp:
        tmp = Path(tmp)
        # The library's writers.
        writer = build / "bin" / "fuzz_seed_writer"
        if not writer.exists():
            sys.exit(f"missing {writer}: cmake --build --preset default --target fuzz_seed_writer")
        subprocess.run([str(writer), str(tmp / "writer")] + [str(p) for p in CODEC_INPUTS], check=True)
        for t in ("br1", "bwt", "iff_chunk", "binary_reader", "xml_reader"):
            gather(tmp / "writer" / t, corpora[t], "writer")
        # What the tests and the simulator keep.
        if not args.no_tests:
            kept = tmp / "kept"
            run_tests(build, kept, selected)
            # What the simulators keep is gathered below, for each target its own way.
            for t in TARGETS:
                if t not in ("plate_line", "board_line"):
                    gather(kept / t, corpora[t], "sim" if t == "carousel_frame" else "test")
            # The simulator's bytes read in other piece sizes too.
            gather(kept / "carousel_frame", corpora["carousel_frame"], "sim",
                   lambda b: [bytes([p]) + b[1:] for p in (0, 7)])
            # The carousel simulator's bytes as the replies to each series' processors, and as numbers; the plate
            # simulator's frames cut into the plate line target's other inputs; its support link's frames on the
            # link's own channels too.
            # Several seeds come of one kept file: more files are taken.
            gather(kept / "carousel_frame", corpora["carousel_processor"], "sim",
                   lambda b: [bytes([p]) + b[1:] for p in (0, 1, 2, 3, 4, 7)], most=6 * MOST_FILES)
            gather(kept / "plate_line", corpora["plate_line"], "sim", lambda b: [b] + plate_pieces(b),
                   most=4 * MOST_FILES)
            gather(kept / "board_line", corpora["board_line"], "sim",
                   lambda b: [b] + ([b"\x03" + b[1:]] if b[:1] == b"\x02" else []), most=2 * MOST_FILES)

    # Test data files, as they are or framed as the target reads them.
    for f in ABT_FILES + ABT_TEXTS + ABT_XML:
        corpora["abt_sections"].add("data-" + tag_of(f), read(f))
    for abt, flo, tem in ATF_SETS:
        content = read(abt) + b"\0" + read(flo) + b"\0" + read(tem)
        for t in ("atf_data", "atf_extract", "atf_import"):
            corpora[t].add("data-" + tag_of(abt), content)
    for f in ATF_XML + data("samfile.golden.sam"):
        corpora["atf_data"].add("data-" + tag_of(f), read(f))
    for f in CODEC_INPUTS:
        for t in ("br1", "bwt"):
            corpora[t].add("data-" + tag_of(f), read(f))
    for f in IFF_FILES:
        corpora["iff_chunk"].add("data-" + tag_of(f), b"\0" + read(f))
        corpora["hald_request"].add("data-" + tag_of(f), read(f))
    for f in CONFIG_FILES:
        corpora["config_file"].add("data-" + tag_of(f), read(f))
    for f in KIT_FILES:
        corpora["kit_file"].add("data-" + tag_of(f), read(f))
    for f in OBJECT_FILES:
        corpora["object_file"].add("data-" + tag_of(f), read(f))
    # The sample editor target's first byte: bits 0-1 the editor class (SampleEditor, TNSampleEditor, ...), bit 2
    # the bytes as the editor's own document.
    for name, modes in (("SampleEditor.golden.xml", (0, 4)), ("SampleEditor.template.golden.xml", (0, 4)),
                        ("TNSampleEditor.golden.xml", (1, 5))):
        for mode in modes:
            corpora["sample_editor"].add(f"data-mode{mode}-" + name, bytes([mode]) + read(EDITOR_DIR / name))
    for f in HEX_FILES:
        for choice in (0, 1):
            corpora["firmware_file"].add("data-" + tag_of(f), bytes([choice]) + read(f))
        image = read(f).replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        corpora["carousel_processor"].add("data-" + tag_of(f), b"\x05" + image)
        corpora["carousel_processor"].add("data-stored-" + tag_of(f), b"\x06" + len(image).to_bytes(4, "little") + image)
    for f in XML_FILES:
        corpora["sax_parser"].add("data-" + tag_of(f), read(f))
        corpora["tc_xml_reader"].add("data-" + tag_of(f), read(f))
    for f in STREAM_XML:
        corpora["xml_reader"].add("data-" + tag_of(f), b"\x01" + read(f))

    for t in (t for t in TARGETS if t in selected):
        corpora[t].write()
        slow = drop_slow(build, t)
        files = [f for f in corpora[t].folder.iterdir() if f.is_file()]
        print(f"{t:20} {len(files):4} files {sum(f.stat().st_size for f in files):8} bytes"
              + (f" ({slow} slow seeds left out)" if slow else ""))

    # Dictionaries: the words of each format, taken from its seeds and from the code that reads it.
    def seeds(t):
        return [f.read_bytes() for f in (CORPUS / t).iterdir() if f.is_file()]

    for t in ("tc_xml_reader", "sax_parser", "xml_reader", "object_file", "relquant_transfer", "sample_editor",
              "language_file", "kit_file", "config_file"):
        write_dict(t, xml_words(seeds(t)) | set(XML_SYNTAX), f"XML names of the {t} seeds, and XML syntax.")
    abt = set()
    for c in seeds("abt_sections") + seeds("atf_data"):
        abt.update(re.findall(rb"^\^[^\r\n:]*:", c, re.M))
        abt.update(re.findall(rb"^\[[^\r\n\]]*\]", c, re.M))
    abt.update([b"\r\n", b"\t", b"\0"])
    for t in ("abt_sections", "atf_data", "atf_extract", "atf_import"):
        write_dict(t, abt, "ABT section heads and separators of the seeds (\\0 parts an ATF file set).")
    # The command target's seeds are bodies, not chunks: its words are those of the requests.
    for t, source in (("iff_chunk", "iff_chunk"), ("hald_request", "hald_request"), ("hald_command", "hald_request")):
        ids = set()
        for c in seeds(source):
            iff_ids(c[1:] if source == "iff_chunk" else c, ids)
        ids.update([b"FORM", b"LIST", b"CAT ", b"PROP", b"\0\0\0\0"])
        write_dict(t, ids, f"Chunk identifiers found in the {source} seeds, and the group chunks.")
    engine = (ROOT / "service/workbench/scripting/ScriptEngine.cpp").read_text()
    block = re.search(r"kw\[\]\s*=\s*\{(.*?)\};", engine, re.S)
    words = set(re.findall(r'"([^"]+)"', block.group(1))) if block else set()
    write_dict("script", words | {":=", "(*", "*)", "{", "}", "//", "'", ";", ".."},
               "Keywords of the script language (from its lexer) and its punctuation.")
    write_dict("carousel_frame", [b"\x02", b"\x03", b"\x06", b"\x15", b"\x02\x00", b"\x02\x80"],
               "The line's control bytes: STX, ETX, ACK, NAK; a return frame's start from either processor.")
    write_dict("carousel_processor", [b"\x02", b"\x03", b"\x06", b"\x15", b"\x02\x00", b"\x02\x80", b":", b"\r\n",
                                      b":00000001FF\r\n", b"\x00\x00\x00\x00"],
               "The line's control bytes, and the Intel HEX syntax of the loader's images.")
    dat = (ROOT / "instrument/controller/IaProgrammingDatFile.cpp").read_text()
    keys = set(re.findall(r'(?:DatText\(ini, |DatNumber\(ini, |ReadString\()\w+, "([^"]+)"', dat))
    keys = {k + "=" for k in keys} | {"[RQ38Application]", "[RQ51Application]", "[Controller Software 1]", "\r\n",
                                      ".."}
    write_dict("firmware_file", keys | {"S0", "S1", "S2", "S3", "S5", "S7", "S8", "S9", ":", ":00000001FF", "*L00000",
                                        "\x7fELF", "\0"},
               "Keys and sections of the programming description file, the S-record and Intel HEX record heads, "
               "the fuse files' row mark, the ELF magic and the zero byte that parts two fuse files.")
    write_dict("plate_line", ["\r\n", "\n", "\x00\x0d", "\x00\x0e", "\x00\x30", "\x00\x46", "1.0.0.0001",
                              "01.01.1996"],
               "Line ends, message types of the link's frames (13, 14, 48, 70) and text of versions and dates.")


if __name__ == "__main__":
    main()
