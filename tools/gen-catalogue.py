#!/usr/bin/env python3
"""Writes the bundled 1993 catalogue into data/: the universal option file,
three make files, one style file per model (in data/styles/), the help file,
and the style-file prefix, make-file entries and screen messages of
config.93 (only the 'L', 'M' and 'm' lines of that file are ours; every
other byte of it is kept).

Every make, model, code and price here is invented.  The output is fully
determined by this script (a fixed random seed), so re-running it gives the
same bytes; commit the script and its output together.

The script keeps the figures the program's readers enforce: at most 78
bytes in a scrambled line (so every reader gets it whole), 79 in a make-file
line, 99 in a style-file line, 4000 bytes of universal texts, and the price
book's capacities (200 records, 999 relations as read and 1000 after the
universal references are followed, 129 price changes, 6000 bytes of model
text).  It checks them while it writes and stops when one would be broken.

Usage: tools/gen-catalogue.py [DATA_DIR]
"""

import os
import random
import sys

KEY_START = 0xE7
UNSAFE_SCRAMBLED = {0x00, 0x0A, 0x0D, 0x1A}
SCRAMBLED_MAX = 78

TEXT_AREA = 6000
TEXT_FIRST = 256
MAX_RECORDS = 200
MAX_WORKING_RELATIONS = 999
MAX_RELATIONS = 1000
MAX_PRICE_CHANGES = 129
UNIV_BLOCK = 4000


# ----------------------------------------------------------------------------
# Line encoding


def scramble(text):
    """The scrambled bytes of one line of text, or None when the line cannot
    be scrambled safely (too long, first byte not ASCII, or a byte that would
    become a line end, Ctrl-Z or NUL)."""
    raw = text.encode("latin-1")
    if not raw or len(raw) > SCRAMBLED_MAX or raw[0] >= 0x80:
        return None
    out = bytearray()
    key = KEY_START
    for b in raw:
        s = b ^ key
        if s in UNSAFE_SCRAMBLED:
            return None
        out.append(s)
        key = (key - 1) & 0xFF
    return bytes(out)


class Writer:
    """Collects the lines of one data file with its line end and scrambling
    policy."""

    def __init__(self, crlf=False, scramble_every=0, max_line=99):
        self.out = bytearray()
        self.eol = b"\r\n" if crlf else b"\n"
        self.scramble_every = scramble_every
        self.max_line = max_line
        self.count = 0

    def line(self, text, scrambled=None):
        if len(text) + 1 > self.max_line:
            raise SystemExit("line too long for its reader: %r" % text)
        self.count += 1
        if scrambled is None:
            scrambled = (self.scramble_every > 0
                         and self.count % self.scramble_every == 0)
        data = scramble(text) if scrambled else None
        if data is None:
            data = text.encode("latin-1")
        self.out += data + self.eol

    def plain(self, text):
        self.line(text, scrambled=False)


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ----------------------------------------------------------------------------
# Universal option texts

UNIVERSAL = [
    "Air conditioning",                                  # 1
    "Air conditioning, automatic climate control",
    "Rear window defroster, electric",
    "Tinted glass, all windows",
    "Deep tinted rear glass",
    "Power windows w/driver express-down",
    "Power door locks",
    "Power remote keyless entry",
    "Cruise control",
    "Tilt steering wheel",                               # 10
    "Tilt and telescoping steering wheel",
    "Intermittent windshield wipers",
    "Rear window wiper/washer",
    "Power driver seat, 6-way",
    "Power driver and passenger seats",
    "Leather seating surfaces",
    "Cloth bucket seats",
    "Cloth bench seat, 60/40 split",
    "Vinyl bench seat",
    "Velour seat trim",                                  # 20
    "Split folding rear seat",
    "Third row seat",
    "Floor mats, front and rear",
    "Carpeted cargo area mat",
    "Dual illuminated vanity mirrors",
    "Dual power mirrors",
    "Dual manual remote mirrors",
    "Overhead console w/compass",
    "Lighted entry system",
    "Cargo area cover",                                  # 30
    "Roof luggage rack",
    "Power sunroof, glass",
    "Manual tilt/removable sunroof",
    "Power antenna",
    "AM/FM stereo",
    "AM/FM stereo w/cassette",
    "AM/FM stereo w/cassette and equalizer",
    "Compact disc player",
    "Premium sound system, 6 speakers",
    "Premium sound system, 8 speakers",                  # 40
    "Radio delete credit",
    "Steering wheel radio controls",
    "Anti-lock brakes, 4-wheel",
    "Driver side air bag",
    "Dual front air bags",
    "Traction control",
    "Child safety rear door locks",
    "Integrated child seat",
    "Theft deterrent system",
    "Engine block heater",                               # 50
    "Heavy duty battery",
    "Heavy duty cooling",
    "Heavy duty suspension",
    "Sport suspension",
    "Limited slip differential",
    "Optional axle ratio",
    "Trailer towing package",
    "Trailer hitch, class II",
    "Trailer hitch, class III",
    "Auxiliary transmission oil cooler",                 # 60
    "Engine oil cooler",
    "5-speed manual transmission",
    "3-speed automatic transmission",
    "4-speed automatic transmission",
    "4-speed automatic w/overdrive",
    "1.8L 4-cylinder engine",
    "2.2L 4-cylinder engine",
    "2.5L 4-cylinder engine",
    "3.0L V6 engine",
    "3.3L V6 engine",                                    # 70
    "3.8L V6 engine",
    "4.3L V6 engine",
    "5.0L V8 engine",
    "5.7L V8 engine",
    "6.5L V8 turbo diesel engine",
    "California emissions",
    "High altitude emissions",
    "Full size spare tire",
    "Conventional spare tire",
    "P185/70R14 all-season tires",                       # 80
    "P195/65R15 all-season tires",
    "P205/60R15 performance tires",
    "P215/65R15 touring tires",
    "P225/60R16 performance tires",
    "LT245/75R16 all-terrain tires",
    "White sidewall tires",
    "Raised white letter tires",
    "Styled steel wheels",
    "Aluminum wheels, 14 inch",
    "Aluminum wheels, 15 inch",                          # 90
    "Aluminum wheels, 16 inch",
    "Chrome wheels",
    "Wheel covers, full",
    "Body side moldings",
    "Bright exterior trim",
    "Two-tone paint",
    "Pinstriping",
    "Rear spoiler",
    "Fog lamps",
    "Front license plate bracket",                       # 100
    "Mud guards, front and rear",
    "Running boards",
    "Sliding rear window",
    "Bed liner",
    "Cargo tie-down hooks",
    "Skid plates",
    "Tow hooks",
    "Front stabilizer bar",
    "Power steering",
    "Gauge package w/tachometer",                        # 110
    "Digital instrument cluster",
    "Trip computer",
    "Rear seat heat ducts",
    "Auxiliary rear heater",
    "Rear air conditioning",
    "Privacy glass",
    "Convenience group",
    "Power group",
    "Appearance package",
    "Sport appearance package",                          # 120
    "Luxury group",
    "Towing group",
    "Off-road package",
    "Value package",
    "Snow plow prep package",
    "Camper package",
    "Paint - Polar White",
    "Paint - Midnight Black",
    "Paint - Harbor Blue metallic",
    "Paint - Ember Red",                                 # 130
    "Paint - Silver Mist metallic",
    "Paint - Forest Green metallic",
    "Paint - Sandstone",
    "Paint - Graphite metallic",
    "Paint - Bright Teal metallic",
    "Paint - Burgundy pearl",
    "Paint - Champagne metallic",
    "Paint - Dark Cherry metallic",
    "Destination charge",
    "Destination charge - Alaska",                       # 140
    "Destination charge - Hawaii",
    "Gas guzzler tax",
    "Delete option credit",
    "Fleet order processing code",
    "Dealer prep",
    "Warranty - 3 years/36,000 miles",
    "Warranty - powertrain 6 years/60,000 miles",
    "Roadside assistance",
    "Cellular telephone prep",
    "Electronic day/night mirror",                       # 150
]

# Lines of option.93 with numbers the reader skips (0, 254, none) and
# comments; they cost nothing and show what the file may hold.
UNIV_COMMENTS = [
    "* 1993 universal option texts - shared by every make and model",
    "* form: #number;text   (numbers 1 to 253, text cut to 44 characters)",
]


def univ_text(n):
    return UNIVERSAL[n - 1][:44]


def write_universal(data_dir):
    w = Writer(crlf=True, scramble_every=7, max_line=79)
    for c in UNIV_COMMENTS:
        w.plain(c)
    used = 0
    for n, text in enumerate(UNIVERSAL, start=1):
        if n == 100:
            w.plain("* exterior trim and trucks")
        w.line("#%d;%s" % (n, text))
        used += len(text) + 1
    if used > UNIV_BLOCK - 200:
        raise SystemExit("universal texts use %d of %d bytes" % (used, UNIV_BLOCK))
    w.plain("*eof")
    w.plain("Lines after the end marker are not read.")
    write_file(os.path.join(data_dir, "option.93"), bytes(w.out))
    return used


# ----------------------------------------------------------------------------
# Model records


class Rec:
    """A style, option or caption of one model, with its relation and price
    change lines."""

    def __init__(self, kind, code="", stat="", inv=0, lst=0, desc=""):
        self.kind = kind        # 'style', 'opt', 'uopt' (short #nnn form), 'cap'
        self.code = code
        self.stat = stat
        self.inv = inv
        self.lst = lst
        self.desc = desc
        self.rels = []          # (letter, [codes])
        self.pchg = []          # ('$', code, inv, list) | ('&' or '|', inv, list, [codes])

    def rel(self, letter, *codes):
        codes = [c for c in codes if c]
        if codes:
            self.rels.append((letter, list(codes)))
        return self

    def price(self, code, inv, lst):
        self.pchg.append(("$", code, inv, lst))
        return self

    def combo(self, kind, inv, lst, *codes):
        self.pchg.append((kind, inv, lst, list(codes)))
        return self


def stored_desc_len(desc):
    """Bytes an option description takes in the model text area."""
    d = desc.split(";")[0]
    if d[:1] == "#" or d[1:2] == "#":
        at = d.index("#")
        num = d[at + 1:at + 4]
        if num.isdigit() and 1 <= int(num) <= 253:
            if len(d) - at < 8:
                return 0
            composed = univ_text(int(num)) + d[at + 4:]
            return min(len(composed), 39) + 1
    return min(len(d), 39) + 1


def info_len(line):
    """Bytes an information line takes in the model text area."""
    line = line.split(";")[0]
    if "#" in line:
        if len(line) <= 9:
            return 0
        at = line.index("#")
        num = int(line[at + 1:at + 4])
        pre = "   " if line[1:2] == "#" else ""
        text = pre + line[:at] + univ_text(num) + line[at + 4:]
        return min(len(text), 76) + 1
    return min(len(line), 76) + 1


class Model:
    def __init__(self, make, name, lst, kprice, aprox=False):
        self.make = make
        self.name = name
        self.lst = lst
        self.kprice = kprice
        self.aprox = aprox
        self.embedded = False
        self.crlf = False
        self.scramble_every = 0
        self.info = []
        self.heading = ""
        self.ship = 0
        self.pct = 85
        self.styles = []
        self.options = []

    # --- the figures the price book will hold ---

    def records(self):
        return self.styles + self.options

    def figures(self):
        recs = self.records()
        codes = {}
        for r in recs:
            if r.kind != "cap":
                codes.setdefault(r.code[:7], r)

        def expanded(target):
            # what a universal reference to target copies: its includes and
            # excludes, and what its own references copy (no cycles here)
            n = 0
            for l, ts in target.rels:
                found = [x for x in ts if x[:7] in codes]
                if l in "ie":
                    n += len(found)
                elif l in "uU":
                    n += sum(expanded(codes[x[:7]]) for x in found)
            return n

        working = 0
        final = 0
        for r in recs:
            for letter, targets in r.rels:
                found = [t for t in targets if t[:7] in codes]
                working += len(found)
                for t in found:
                    if letter in "uU":
                        final += expanded(codes[t[:7]])
                    else:
                        final += 1
        pcs = sum(len(r.pchg) for r in recs)
        text = TEXT_FIRST + sum(info_len(i) for i in self.info)
        for r in recs:
            if r.kind == "style":
                text += min(len(r.desc), 42) + 1
            elif r.kind == "cap":
                text += min(len(r.desc), 39) + 1
            elif r.kind == "opt":
                text += stored_desc_len(r.desc)
        return len(recs), working, final, pcs, text

    def check_capacity(self):
        recs, working, final, pcs, text = self.figures()
        problems = []
        if recs > MAX_RECORDS:
            problems.append("records %d" % recs)
        if working > MAX_WORKING_RELATIONS or final > MAX_RELATIONS:
            problems.append("relations %d/%d" % (working, final))
        if pcs > MAX_PRICE_CHANGES:
            problems.append("price changes %d" % pcs)
        if text >= TEXT_AREA:
            problems.append("text %d" % text)
        if len(self.info) > 118:
            problems.append("information lines %d" % len(self.info))
        if problems:
            raise SystemExit("%s: over capacity: %s" % (self.lst, ", ".join(problems)))
        return recs, working, final, pcs, text

    # --- writing the style data ---

    def write(self, w):
        for line in self.info:
            w.line(line)
        w.plain("")
        w.line(">H" + self.heading)
        w.line(">s %d;" % self.ship)
        w.line("%%%d" % self.pct)
        w.plain("*")
        w.plain(">S")
        for r in self.styles:
            w.line("%s; %d; %d;%s;" % (r.code, r.inv, r.lst, r.desc))
            self.write_rules(w, r)
        w.plain(">O")
        for r in self.options:
            if r.kind == "cap":
                w.line(">c;%s;" % r.desc)
            elif r.kind == "uopt":
                w.line("%s; %s; %d; %d;" % (r.code, r.stat, r.inv, r.lst))
            else:
                w.line("%s; %s; %d; %d;%s;" % (r.code, r.stat, r.inv, r.lst, r.desc))
            self.write_rules(w, r)
        w.plain("*eof")

    LABELS = {
        "I": "std", "O": "avail", "E": "n/a", "C": "caption", "p": "pkg only",
        "d": "dest", "D": "dest", "i": "incl", "e": "excl", "s": "sel",
        "o": "opens", "N": "req", "n": "req one", "1": "req one",
        "2": "req one", "u": "same as", "U": "same as", "P": "prt", "r": "rem",
    }

    def write_rules(self, w, r):
        for letter, targets in r.rels:
            for i in range(0, len(targets), 8):
                chunk = targets[i:i + 8]
                w.line(" %s ; %s ; %s;" % (self.LABELS[letter], letter, "; ".join(chunk)))
        for pc in r.pchg:
            if pc[0] == "$":
                w.line(" price ; $ ; %s; %d; %d;" % (pc[1], pc[2], pc[3]))
            else:
                codes = "".join(" %s;" % c for c in pc[3])
                w.line(" combo ; %s ; %d; %d;%s" % (pc[0], pc[1], pc[2], codes))


# ----------------------------------------------------------------------------
# The option catalogue a model draws from


def money(rng, base, scale):
    """A list price near base*scale, in the round figures price books use."""
    v = base * scale * rng.uniform(0.9, 1.1)
    if v >= 100:
        return int(round(v / 5.0)) * 5
    return int(round(v))


def invoice(rng, lst, pct):
    """An invoice price near pct percent of lst; sometimes the file leaves it
    0 and the model's percentage applies."""
    if lst > 0 and rng.random() < 0.15:
        return 0
    return int(lst * rng.uniform(pct - 3, pct + 2) / 100)


COLOURS = list(range(127, 139))


def build_options(m, rng, seg):
    """The option section of a model of segment seg (a dict of knobs)."""
    scale = seg["scale"]
    pct = m.pct
    opts = []
    have = set()

    def opt(code, stat, base, desc, inv=None):
        lst = money(rng, base, scale) if base and inv is None else base
        iv = invoice(rng, lst, pct) if inv is None else inv
        r = Rec("opt", code, stat, iv, lst, desc)
        opts.append(r)
        have.add(code)
        return r

    def uopt(num, stat, base):
        lst = money(rng, base, scale) if base else 0
        r = Rec("uopt", "#%03d" % num, stat, invoice(rng, lst, pct), lst)
        opts.append(r)
        have.add(r.code)
        return r

    def cap(text):
        opts.append(Rec("cap", desc=text))

    big = seg.get("big", False)

    # Packages: the second takes over the first's contents ("u"), so the
    # two cannot be chosen together.
    cap("PREFERRED EQUIPMENT PACKAGES")
    pkga = opt("PKG1", "O", 650, "#124 w/air conditioning")
    pkgb = opt("PKG2", "O", 1450, "#118 w/cruise and tilt")
    pkga.rel("i", "AC", "TINT", "MATS", "WIPER")
    pkgb.rel("u", "PKG1")
    pkgb.rel("i", "PWRWIN", "PWRLK", "CRUISE", "TILT", "VANITY")
    pkgb.rel("e", "PKG1")
    pkgb.rel("o", "ALLOY2")
    if seg.get("sport"):
        sp = opt("SPTPKG", "O", 1100, "#120")
        sp.rel("i", "SPOILER", "FOG", "SPTSUSP", "GAUGES")
        sp.rel("s", "TIRE2")
        sp.rel("o", "ALLOY2")
        sp.rel("n", "ENG2", "ENG3")
        sp.price("ALLOY2", 0, 0)
    if seg.get("truck"):
        tow = opt("TOWPKG", "O", 420, "#122")
        tow.rel("i", "HITCH3", "TRCOOL")
        tow.rel("s", "HDCOOL")
        tow.rel("1", "ENG2", "ENG3", "ENG4")
        off = opt("OFFRD", "O", 780, "#123 w/skid plates")
        off.rel("i", "SKID", "TOWHK", "TIRE3")
        off.rel("N", "FOURWD")
        snow = opt("PLOW", "O", 95, "#125")
        snow.rel("N", "FOURWD")
        snow.rel("s", "HDBATT")
        snow.rel("i", "HDSUSP")
    if seg.get("luxury"):
        lux = opt("LUXGRP", "O", 1850, "#121")
        lux.rel("i", "LEATHER", "PSEAT2", "AUTOAC", "MIRDN")
        lux.rel("u", "PKG2")
        lux.rel("e", "PKG1", "PKG2")
        lux.combo("|", 1500, 1650, "SUNRF", "CDPLAY")

    cap("POWERTRAIN")
    opt("ENG1", "I", 0, seg["eng"][0])
    for k, (desc, base) in enumerate(seg["eng"][1:], start=2):
        e = opt("ENG%d" % k, "O", base, desc)
        e.rel("e", *["ENG%d" % j for j in range(1, len(seg["eng"]) + 1) if j != k])
    opt("TRANS1", "I", 0, seg["trans"][0])
    for k, (desc, base) in enumerate(seg["trans"][1:], start=2):
        t = opt("TRANS%d" % k, "O", base, desc)
        t.rel("e", *["TRANS%d" % j for j in range(1, len(seg["trans"]) + 1) if j != k])
    if seg.get("truck"):
        fw = opt("FOURWD", "O", 1650, "Four wheel drive w/manual hubs")
        fw.rel("s", "SKID")
        opt("SKID", "p", 125, "#106")
        opt("TOWHK", "p", 40, "#107")
        opt("HITCH3", "p", 210, "#059")
        opt("TRCOOL", "p", 95, "#060")
        opt("HDCOOL", "O", 115, "#052")
        opt("HDBATT", "O", 55, "#051")
        opt("HDSUSP", "O", 145, "#053")
        lsd = opt("LSD", "O", 250, "#055")
        lsd.rel("N", "AXLE")
        opt("AXLE", "O", 45, "#056")
    if seg.get("diesel"):
        dz = opt("DIESEL", "O", 2800, "#075")
        dz.rel("e", "ENG1", "ENG2", "ENG3")
        dz.rel("s", "HDBATT")
        dz.rel("N", "TRANS2")
    opt("CALEM", "O", 100, "#076")
    opt("HIALT", "O", 0, "#077", inv=0)
    opts[-1].rel("e", "CALEM")
    opts[-2].rel("e", "HIALT")

    cap("COMFORT AND CONVENIENCE")
    ac = opt("AC", "O", 780, "#001")
    if seg.get("luxury"):
        aa = opt("AUTOAC", "p", 180, "#002")
        ac.stat = "I"
        aa.rel("e", "AC")
    opt("TINT", "O", 105, "#004")
    opt("DEFOG", "O", 160, "#003")
    opt("WIPER", "O", 55, "#012")
    opt("CRUISE", "O", 225, "#009")
    opt("TILT", "O", 140, "#010")
    opt("PWRWIN", "O", 290, "#006")
    pl = opt("PWRLK", "O", 210, "#007")
    key = opt("KEYLESS", "O", 135, "#008")
    key.rel("N", "PWRLK")
    pl.rel("P", "KEYLESS")
    opt("MATS", "O", 45, "#023")
    opt("VANITY", "O", 70, "#025")
    opt("MIRPWR", "O", 95, "#026")
    if seg.get("luxury") or big:
        opt("MIRDN", "p", 110, "#150")
        opt("LEATHER", "O", 875, "#016")
        opt("PSEAT2", "O", 560, "#015")
        ps = opt("PSEAT1", "O", 290, "#014")
        ps.rel("e", "PSEAT2")
        opts[-2].rel("e", "PSEAT1")
        # Leather is sold with one of the power seats.
        for r in opts:
            if r.code == "LEATHER":
                r.rel("1", "PSEAT1", "PSEAT2")
    opt("CONSOLE", "O", 165, "#028 and reading lamps")
    if seg.get("wagon") or seg.get("truck") or big:
        opt("RACK", "O", 145, "#031")
        opt("CARGO", "O", 65, "#030")
        opt("REARWP", "O", 125, "#013")
    if not seg.get("truck") or big:
        sr = opt("SUNRF", "O", 650, "#032")
        sr.rel("e", "RACK")

    cap("AUDIO")
    opt("RADIO1", "I", 0, "#035")
    r2 = opt("RADIO2", "O", 165, "#036")
    r3 = opt("RADIO3", "O", 310, "#037")
    cd = opt("CDPLAY", "O", 395, "#038")
    sp6 = opt("SPKR6", "O", 195, "#039")
    r2.rel("e", "RADIO1", "RADIO3")
    r3.rel("e", "RADIO1", "RADIO2")
    cd.rel("n", "RADIO2", "RADIO3")
    sp6.rel("N", "ANT")
    sp6.price("CDPLAY", 300, 345)
    opt("ANT", "O", 65, "#034")
    dl = opt("RADDEL", "O", -90, "#041", inv=-80)
    dl.rel("e", "RADIO1", "RADIO2", "RADIO3", "CDPLAY", "SPKR6")
    if big:
        opt("PHONE", "O", 95, "#149")
        opt("SWCTRL", "p", 120, "#042")
        for r in opts:
            if r.code == "RADIO3":
                r.rel("o", "SWCTRL")

    cap("SAFETY AND SECURITY")
    if seg.get("abs_std"):
        opt("ABS", "I", 0, "#043")
    else:
        opt("ABS", "O", 595, "#043")
    opt("THEFT", "O", 175, "#049")
    if not seg.get("truck"):
        opt("CHLOCK", "I", 0, "#047")
        if seg.get("wagon"):
            opt("CHSEAT", "O", 125, "#048")

    cap("EXTERIOR")
    opt("MOLD", "O", 60, "#094")
    opt("FOG", "p" if seg.get("sport") else "O", 145, "#099")
    if seg.get("sport"):
        opt("SPOILER", "p", 225, "#098")
        opt("SPTSUSP", "p", 195, "#054")
        opt("GAUGES", "p", 110, "#110")
    if seg.get("truck"):
        opt("SLIDER", "O", 115, "#103")
        opt("LINER", "O", 225, "#104")
        opt("RUNBRD", "O", 265, "#102")
        opt("MUDGRD", "O", 55, "#101")
    opt("TWOTONE", "O", 195, "#096")
    opt("STRIPE", "O", 60, "#097")
    opt("PLATE", "O", 0, "#100", inv=0)

    cap("WHEELS AND TIRES")
    opt("TIRE1", "I", 0, seg["tires"][0])
    t2 = opt("TIRE2", "O", seg["tires"][1][1], seg["tires"][1][0])
    t2.rel("e", "TIRE1")
    if seg.get("truck"):
        t3 = opt("TIRE3", "p", 320, "#087 all-terrain")
        t3.rel("e", "TIRE1", "TIRE2")
    opt("COVERS", "I", 0, "#093")
    al1 = opt("ALLOY1", "O", 295, "#089" if scale < 1.1 else "#090")
    al2 = opt("ALLOY2", "p", 445, "#091")
    al1.rel("e", "COVERS", "ALLOY2")
    al2.rel("e", "COVERS", "ALLOY1")
    al2.rel("2", "TIRE2", "TIRE3")
    al1.combo("&", 200, 235, "PKG2")
    opt("SPARE", "O", 75, "#078")

    cap("PAINT")
    ncol = seg.get("colours", 5)
    colours = COLOURS[:ncol]
    for k, num in enumerate(colours):
        code = "PNT%02d" % (k + 1)
        price = 0 if k < 3 else 150
        c = opt(code, "O", price, "#%03d" % num)
        c.rel("e", *["PNT%02d" % (j + 1) for j in range(ncol) if j != k])
    if ncol > 3:
        opts_by = {r.code: r for r in opts}
        tt = opts_by["TWOTONE"]
        tt.rel("n", *["PNT%02d" % (j + 1) for j in range(3, ncol)])

    if seg.get("trims"):
        cap("INTERIOR TRIM")
        names = ["Gray", "Blue", "Red", "Tan", "Charcoal", "Beige", "Burgundy",
                 "Black", "Taupe", "Green"]
        trims = ["TRM%02d" % (k + 1) for k in range(seg["trims"])]
        for k, code in enumerate(trims):
            t = opt(code, "O", 0, "%s cloth interior trim" % names[k % len(names)], inv=0)
            t.rel("e", *[x for x in trims if x != code])

    cap("OTHER CHARGES AND NOTES")
    opt("DSTAK", "d", 640, "#140", inv=640)
    opt("DSTHI", "d", 520, "#141", inv=520)
    opt("FLEET", "P", 0, "#144", inv=0)
    opt("WARR", "c", 0, "#146", inv=0)
    opt("PTWARR", "c", 0, "#147", inv=0)
    if seg.get("guzzler"):
        opt("GUZZLE", "c", 1000, "#142", inv=1000)
    uopt(148, "O", 49)

    # Drop references to codes this model does not carry.
    for r in opts:
        r.rels = [(l, [t for t in ts if t in have]) for l, ts in r.rels]
        r.rels = [(l, ts) for l, ts in r.rels if ts]
        r.pchg = [p for p in r.pchg
                  if (p[0] == "$" and p[1] in have)
                  or (p[0] != "$" and all(c in have for c in p[3]))]
    return opts, have


def style_rules(m, rng, styles, have, seg):
    """Relations and price changes of each style: the first style is the
    base trim, the others add standard equipment, and some options are
    available only on some styles."""
    n = len(styles)
    for k, s in enumerate(styles):
        if k == 0:
            s.rel("E", "SUNRF" if "SUNRF" in have and n > 1 else None)
            s.rel("p", "ALLOY1" if "ALLOY1" in have and n > 2 else None)
            if "PKG2" in have and n > 2:
                s.rel("E", "PKG2")
        if k >= 1:
            s.rel("I", *[c for c in ("TINT", "MATS", "WIPER") if c in have])
            if "PKG1" in have:
                s.rel("E", "PKG1")
            # The upper trims get air conditioning at a better price,
            # where it is an option at all.
            if any(r.code == "AC" and r.stat == "O" for r in m.options):
                s.price("AC", int(m.pct * 7), 700)
        if k >= 2:
            s.rel("I", *[c for c in ("PWRWIN", "PWRLK", "TILT") if c in have])
        # ENG3 is closed at load and opened by the upper trims; a model with
        # fewer than three styles opens it on its top one, or nobody could
        # ever order it.
        if k >= min(2, n - 1):
            s.rel("O", "ENG3" if "ENG3" in have else None)
        if k == n - 1 and n > 1:
            if "ALLOY1" in have:
                s.rel("I", "ALLOY1")
            s.rel("C", "FLEET" if "FLEET" in have else None)
        if seg.get("truck") and k >= 3 and "FOURWD" in have:
            s.rel("I", "FOURWD")
            if "TIRE3" in have:
                s.rel("O", "TIRE3")
        if seg.get("cab_chassis") and k == n - 1 and "DSTAK" in have:
            s.rel("D", "DSTAK")
        if seg.get("export_style") and k == 1 and "DSTHI" in have:
            s.rel("d", "DSTHI")
    if "ENG3" in have:
        for r in m.options:
            if r.code == "ENG3":
                r.stat = "E"


SEGMENTS = {
    "compact": dict(scale=0.9, colours=5,
                    eng=["#067", ("#068", 350)],
                    trans=["#062", ("#063", 560)],
                    tires=["#080", ("#081", 95)]),
    "midsize": dict(scale=1.0, colours=7,
                    eng=["#068", ("#069", 710), ("#070", 880)],
                    trans=["#064", ("#065", 200)],
                    tires=["#081", ("#083", 110)], abs_std=False),
    "wagon": dict(scale=1.0, colours=6, wagon=True,
                  eng=["#068", ("#070", 880)],
                  trans=["#064", ("#065", 200)],
                  tires=["#081", ("#083", 110)]),
    "fullsize": dict(scale=1.15, colours=9, trims=4,
                     eng=["#071", ("#073", 640)],
                     trans=["#065"],
                     tires=["#083", ("#086", 85)], abs_std=True),
    "luxury": dict(scale=1.35, colours=10, trims=5, luxury=True, abs_std=True,
                   eng=["#071", ("#074", 1150)],
                   trans=["#065"],
                   tires=["#083", ("#084", 140)], guzzler=False),
    "sport": dict(scale=1.25, colours=6, sport=True,
                  eng=["#069", ("#071", 790), ("#074", 1450)],
                  trans=["#062", ("#065", 820)],
                  tires=["#082", ("#084", 180)], guzzler=True),
    "truck": dict(scale=1.0, colours=6, truck=True,
                  eng=["#068", ("#072", 640), ("#073", 990)],
                  trans=["#062", ("#064", 895)],
                  tires=["#081", ("#085", 260)], cab_chassis=True),
    "suv": dict(scale=1.1, colours=7, truck=True, wagon=True, trims=3,
                eng=["#072", ("#073", 725)],
                trans=["#064", ("#065", 180)],
                tires=["#083", ("#085", 240)]),
    "van": dict(scale=1.05, colours=6, wagon=True, trims=3, export_style=True,
                eng=["#070", ("#071", 650)],
                trans=["#064", ("#065", 180)],
                tires=["#081", ("#083", 110)]),
    "big": dict(scale=1.1, colours=12, truck=True, wagon=True, trims=10,
                sport=True, luxury=True, big=True, diesel=True,
                cab_chassis=True, export_style=True,
                eng=["#068", ("#072", 640), ("#073", 990), ("#074", 1240)],
                trans=["#062", ("#064", 895), ("#065", 1045)],
                tires=["#081", ("#085", 260)]),
}


INFO_TEMPLATES = [
    "{year} {make} {name}",
    "",
    "{intro1}",
    "{intro2}",
    "",
    "Standard equipment includes:",
    "#{eng:03d}",
    "#{trans:03d}",
    "  #{ab:03d} on all models",
    " #044 with knee bolster",
    "  Halogen headlamps, intermittent wipers, full instrumentation",
    "",
    "Warranty:",
    "  #146 basic coverage; deductible applies",
    "  #147 powertrain coverage",
]


INTROS = [
    ("The {name} returns for 1993 with new exterior colors,",
     "revised interior fabrics and improved corrosion protection."),
    ("For 1993 the {name} gains a quieter exhaust, a stiffer",
     "body shell and a longer list of standard equipment."),
    ("The {name} is carried over for 1993; prices rise by about",
     "2.5 percent, and two new colors join the paint list."),
    ("New for 1993: a restyled grille and tail lamps, and a",
     "new instrument panel with easier to read gauges."),
]


def build_info(m, seg, rng):
    eng = int(seg["eng"][0][1:])
    trans = int(seg["trans"][0][1:])
    intro = rng.choice(INTROS)
    lines = []
    for t in INFO_TEMPLATES:
        lines.append(t.format(year=1993, make=m.make.title(), name=m.name,
                              eng=eng, trans=trans, ab=43,
                              intro1=intro[0].format(name=m.name),
                              intro2=intro[1]))
    return lines


FLEET_ITEMS = [
    "GVWR package 6,100 lbs", "GVWR package 7,200 lbs", "GVWR package 8,600 lbs",
    "Rear axle 3.42 ratio", "Rear axle 3.73 ratio", "Rear axle 4.10 ratio",
    "Front tow hooks, frame mounted", "Dual rear wheels", "Cab clearance lamps",
    "Camper wiring harness", "Snow plow light harness", "Auxiliary fuel tank",
    "Heavy duty front springs", "Heavy duty rear springs", "Stake bed prep",
    "Dump body prep", "Ambulance prep package", "Utility body prep",
    "Power take-off provision", "Engine hour meter", "Idle speed control",
    "Roof marker lamps", "Spot lamp, driver side", "Spot lamp, both sides",
    "Rubber floor covering", "Vinyl trim, fleet", "Cloth trim, fleet",
    "Locking fuel cap", "Speed limiter, 70 mph", "Rear step bumper",
    "Painted rear bumper", "Chrome rear bumper", "Heavy duty alternator",
    "Dual batteries", "Headlamp-on warning", "Exterior mirrors, 7x16",
    "Exterior mirrors, swing-out", "Glass, sliding side", "Auxiliary seat",
    "Jack, 6-ton hydraulic", "Frame extension", "Sand and gravel prep",
]

ACCESSORIES = [
    "Tonneau cover, soft", "Tonneau cover, hard", "Bed rail caps",
    "Tool box, cross bed", "Tailgate protector", "Bug deflector",
    "Headache rack", "Cab rack w/lamps", "Brush guard", "Winch prep",
    "Cargo net", "Bed extender", "Rear window graphics", "Door edge guards",
    "Splash guards, custom", "Chrome grille insert", "Seat covers, tweed",
    "Floor mats, rubber", "Sport bar w/lamps", "Step bars, tubular",
    "Keyless remote, 2nd", "Wheel locks", "Spare tire lock",
    "Trailer ball, 2 inch", "Trailer wiring adapter", "Fire extinguisher",
    "First aid kit",
]


def big_extras(m, rng, have):
    """The commercial and accessory equipment of the big pickup, and the
    price changes and style relations that go with it, filled up close to
    the price book's capacities."""
    pct = m.pct

    def opt(code, stat, lst, desc):
        r = Rec("opt", code, stat, invoice(rng, lst, pct), lst, desc)
        m.options.append(r)
        have.add(code)
        return r

    m.options.append(Rec("cap", desc="COMMERCIAL AND FLEET EQUIPMENT"))
    fleet = []
    for k, desc in enumerate(FLEET_ITEMS):
        if len(m.records()) >= 181:
            break
        lst = money(rng, 60 + 40 * (k % 7), 1.0)
        # Odd items fit every chassis; even ones only the heavy ones, which
        # open them with a style relation.
        fleet.append(opt("CM%02d" % (k + 1), "E" if k % 2 else "O", lst, desc))
    # Mutually exclusive choices (GVWR, axle ratio, body prep, ...).
    for g in range(0, len(fleet) - 5, 6):
        group = fleet[g:g + 6]
        for r in group:
            r.rel("e", *[x.code for x in group if x is not r])
    for k, r in enumerate(fleet):
        if k % 4 == 1:
            # The item it needs stands in another group of exclusive
            # choices: one of its own group would shut it out.
            needed = k + 5 if k + 5 < len(fleet) else k - 7
            r.rel("N", fleet[needed].code)
        if k % 5 == 2:
            r.rel("n", "ENG2", "ENG3", "ENG4", "DIESEL")
        if k % 6 == 3:
            r.rel("2", "TRANS2", "TRANS3")

    m.options.append(Rec("cap", desc="DEALER INSTALLED ACCESSORIES"))
    acc = []
    for k, desc in enumerate(ACCESSORIES):
        if len(m.records()) >= 196:
            break
        acc.append(opt("AC%02d" % (k + 1), "O", money(rng, 90 + 35 * (k % 5), 1.0),
                       desc))
    for g in range(0, len(acc) - 3, 4):
        group = acc[g:g + 4]
        for r in group:
            r.rel("e", *[x.code for x in group if x is not r])
    for k, r in enumerate(acc):
        r.combo("|", int(r.lst * 0.7), int(r.lst * 0.8), "PKG2", "TOWPKG", "LUXGRP")
        r.combo("&", int(r.lst * 0.6), int(r.lst * 0.7), "FOURWD", "OFFRD")
        if k % 3 == 0:
            r.rel("1", "LINER", "SLIDER")

    # Each style prices some fleet items its own way ("$"), and the
    # cab-chassis style cannot take bed accessories.
    styles = m.styles
    for s in styles[:-1]:
        for r in fleet[:4]:
            s.price(r.code, int(r.lst * 0.8), int(r.lst * 0.9))
    styles[-1].rel("E", *[r.code for r in acc])
    for r in fleet[3:6]:
        r.price("AC01", 150, 170)

    def figures():
        recs, working, final, pcs, text = m.figures()
        return working, final, pcs, text

    # Fill up: price changes, relations, then information text.
    k = 0
    while figures()[2] < 125:
        s = styles[k % (len(styles) - 1)]
        r = fleet[4 + k // (len(styles) - 1)]
        s.price(r.code, int(r.lst * 0.85), int(r.lst * 0.92))
        k += 1
    pairs = [(s, r) for r in fleet for s in styles]
    for s, r in pairs:
        if figures()[0] >= 965 or figures()[1] >= 975:
            break
        heavy = styles.index(s) >= 4
        if heavy and r.stat == "E":
            s.rel("O", r.code)
        elif not heavy and r.stat == "O":
            s.rel("E", r.code)
    for line in spec_table(rng, styles):
        if figures()[3] + info_len(line) > 5800:
            break
        m.info.insert(-4, line)


def spec_table(rng, styles):
    """Specification lines for the information text, style by style."""
    yield ""
    yield "Specifications:"
    for k, s in enumerate(styles):
        gvwr = 6100 + 900 * (k // 2) + rng.choice([0, 200, 400])
        curb = 3900 + 350 * (k // 2) + rng.randrange(0, 300, 10)
        wb = rng.choice([117.5, 131.5, 141.5, 155.5])
        yield "  %s - %s" % (s.code, s.desc)
        yield "    Wheelbase %.1f in.   GVWR %d lbs   Curb weight %d lbs" % (wb, gvwr, curb)
        yield "    Payload %d lbs   Max trailer %d lbs   Fuel tank %d gal" % (
            gvwr - curb, 5000 + 1000 * (k // 2), rng.choice([25, 34]))
        yield "    Front axle %d lbs   Rear axle %d lbs" % (
            3250 + 250 * (k // 3), 3750 + 500 * (k // 2))
        yield "    Axle ratio 3.42 std, 3.73/4.10 opt   Turning circle %.1f ft" % (
            wb / 3.0 + rng.uniform(2, 4))
        yield "    Cargo box %s   Ground clearance %.1f in." % (
            "none (cab-chassis)" if "chassis" in s.desc else
            rng.choice(["76.4 x 63.5 in.", "97.8 x 63.5 in."]), rng.uniform(7.5, 9.5))
    yield ""
    yield "Towing and body builder notes:"
    yield "  Trailers over 5000 lbs need a weight distributing hitch."
    yield "  Max trailer weights assume driver and one passenger only."
    yield "  Cab-chassis models ship with a temporary seat and no box."
    yield "  Dual rear wheels require the 1 ton chassis and LT tires."
    yield "  Snow plow prep requires 4x4 and is not for 1/2 ton models."
    yield "  Ask your dealer for the body builder's book of dimensions."


def shown_style_code(code):
    """The code as the style list shows it: before its first '-', at most
    six characters; a code starting with '?' is shown blank."""
    return "" if code.startswith("?") else code.split("-", 1)[0][:6]


def distinct_style_codes(styles):
    """A variant whose code would show as an earlier style's (the part after
    the '-' is not shown) gets its variant letters into the shown part, so
    that every style of a model shows a code of its own."""
    seen = set()
    out = []
    for code, desc, lst_price in styles:
        if shown_style_code(code) in seen:
            code = code.replace("-", "", 1)
        shown = shown_style_code(code)
        assert len(code) <= 7 and (not shown or shown not in seen), code
        if shown:
            seen.add(shown)
        out.append((code, desc, lst_price))
    return out


def make_model(rng, make, name, lst, kprice, segname, styles, aprox=False, pct=None):
    seg = SEGMENTS[segname]
    m = Model(make, name, lst, kprice, aprox)
    m.pct = pct if pct is not None else rng.choice([84, 86, 87, 88, 89, 90])
    m.heading = "1993 %s %s" % (make.title(), name.upper())
    m.ship = int(round(rng.uniform(380, 560) / 5.0)) * 5
    m.info = build_info(m, seg, rng)
    for code, desc, lst_price in distinct_style_codes(styles):
        ratio = rng.uniform(m.pct - 2.5, m.pct + 1.5) / 100
        inv = int(lst_price * ratio)
        if rng.random() < 0.1:
            inv = 0
        m.styles.append(Rec("style", code, "", inv, lst_price, desc))
    m.options, have = build_options(m, rng, seg)
    style_rules(m, rng, m.styles, have, seg)
    if seg.get("big"):
        big_extras(m, rng, have)
    return m


# ----------------------------------------------------------------------------
# The catalogue


def catalogue(rng):
    mk = lambda *a, **k: make_model(rng, *a, **k)
    domestic = [
        ("TOLLAND", [
            mk("TOLLAND", "Corsa", "TOLCORSA", 10, "compact", [
                ("C2D", "Corsa 2-door coupe", 9475),
                ("C4D", "Corsa 4-door sedan", 9895),
                ("C4D-GL", "Corsa GL 4-door sedan", 10995)]),
            mk("TOLLAND", "Corsa Wagon", "TOLCORSAW", 11, "wagon", [
                ("CW5", "Corsa 5-door wagon", 10795)]),
            mk("TOLLAND", "Meridian", "TOLMERIDIAN", 15, "midsize", [
                ("M4D", "Meridian 4-door sedan", 14350),
                ("M4D-LX", "Meridian LX 4-door sedan", 15990),
                ("M2D-SP", "Meridian Sport coupe", 15575)]),
            mk("TOLLAND", "Meridian Wagon", "TOLMERIDWGN", 16, "wagon", [
                ("MW5", "Meridian 5-door wagon", 15490),
                ("MW5-LX", "Meridian LX 5-door wagon", 16995)]),
            mk("TOLLAND", "Sentinel", "TOLSENTINEL", 20, "fullsize", [
                ("S4D", "Sentinel 4-door sedan", 19250),
                ("S4D-LS", "Sentinel LS 4-door sedan", 21475),
                ("S4D-LM", "Sentinel Limited 4-door sedan", 23890)],
               aprox=True),
        ]),
        ("MARSDEN", [
            mk("MARSDEN", "Aurelia", "MARAURELIA", 28, "luxury", [
                ("A4D", "Aurelia 4-door sedan", 27650),
                ("A4D-SE", "Aurelia SE 4-door sedan", 30150)]),
            mk("MARSDEN", "Brougham", "MARBROUGHAM", 33, "luxury", [
                ("B4D", "Brougham 4-door sedan", 32400),
                ("B4D-ES", "Brougham Estate sedan", 35975),
                ("B4D-SG", "Brougham Signature sedan", 38250)]),
            mk("MARSDEN", "Vantage", "MARVANTAGE", 24, "sport", [
                ("V2D", "Vantage 2-door coupe", 22890),
                ("V2D-GT", "Vantage GT coupe", 26475)]),
            mk("MARSDEN", "Heritage", "MARHERITAGE", 21, "fullsize", [
                ("H4D", "Heritage 4-door sedan", 20675),
                ("H5W", "Heritage Country wagon", 21995)]),
        ]),
        ("YARROW TRUCKS", [
            mk("YARROW", "Fieldhand Pickup", "YARFIELDHAND1", 14, "big", [
                ("F1R", "Fieldhand 1/2 ton regular cab, 6.5 ft", 11895),
                ("F1L", "Fieldhand 1/2 ton regular cab, 8 ft", 12195),
                ("F1X", "Fieldhand 1/2 ton extended cab", 13750),
                ("F1X4", "Fieldhand 1/2 ton ext cab 4x4", 16390),
                ("F2R", "Fieldhand 3/4 ton regular cab", 13980),
                ("F2X4", "Fieldhand 3/4 ton ext cab 4x4", 17945),
                ("F3R4", "Fieldhand 1 ton regular cab 4x4", 18875),
                ("F3CC", "Fieldhand 1 ton cab-chassis", 16450)],
               pct=88),
            mk("YARROW", "Prairie 4x4", "YARPRAIRIE", 21, "suv", [
                ("P2D", "Prairie 2-door utility", 18950),
                ("P4D", "Prairie 4-door utility", 20475),
                ("P4D-XL", "Prairie XL 4-door utility", 23150),
                ("P4D-LT", "Prairie LT 4-door utility", 24890)]),
            mk("YARROW", "Courier Van", "YARCOURIER", 17, "van", [
                ("CV1", "Courier cargo van", 15875),
                ("CV1-P", "Courier passenger van", 17650),
                ("CV1-XP", "Courier extended passenger van", 18990)]),
            mk("YARROW", "Homestead Minivan", "YARHOMESTEAD", 17, "van", [
                ("HM", "Homestead 3-door minivan", 15995),
                ("HM-SE", "Homestead SE minivan", 17895)],
               aprox=True),
        ]),
        ("OBERLIN", []),
    ]
    imports = [
        ("VARENNE", [
            mk("VARENNE", "Lumo", "VARLUMO", 8, "compact", [
                ("L3H", "Lumo 3-door hatchback", 7995),
                ("L5H", "Lumo 5-door hatchback", 8495)]),
            mk("VARENNE", "Cascade", "VARCASCADE", 13, "midsize", [
                ("CS4", "Cascade 4-door sedan", 12690),
                ("CS4-GLS", "Cascade GLS 4-door sedan", 14250)]),
            mk("VARENNE", "Tarn", "VARTARN", 17, "sport", [
                ("T2D", "Tarn 2+2 coupe", 16750),
                ("T2D-TU", "Tarn Turbo coupe", 19895)]),
            mk("VARENNE", "Solano Wagon", "VARSOLANO", 15, "wagon", [
                ("SW5", "Solano 5-door wagon", 14575)]),
        ]),
        ("KASTOR", [
            mk("KASTOR", "Kito", "KASKITO", 9, "compact", [
                ("K3", "Kito 3-door hatchback", 8150),
                ("K4", "Kito 4-door sedan", 8790),
                ("K4-DX", "Kito DX 4-door sedan", 9650)]),
            mk("KASTOR", "Arden", "KASARDEN", 14, "midsize", [
                ("AR4", "Arden 4-door sedan", 13895),
                ("AR4-EX", "Arden EX 4-door sedan", 15790)]),
            mk("KASTOR", "Halden 4WD", "KASHALDEN", 16, "suv", [
                ("HD2", "Halden 2-door 4WD", 14995),
                ("HD4", "Halden 4-door 4WD", 16450)]),
            mk("KASTOR", "Tessaro", "KASTESSARO", 24, "luxury", [
                ("TS4", "Tessaro 4-door sedan", 23875)]),
        ]),
        ("RAVELLO", [
            mk("RAVELLO", "Vela", "RAVVELA", 12, "compact", [
                ("VL3", "Vela 3-door coupe", 11450),
                ("VL5", "Vela 5-door hatchback", 11890)]),
            mk("RAVELLO", "Corsetta", "RAVCORSETTA", 19, "sport", [
                ("CO2", "Corsetta 2-door coupe", 18690),
                ("CO2-S", "Corsetta S coupe", 21350),
                ("?CO2-R", "Corsetta roadster (late availability)", 23995)]),
            mk("RAVELLO", "Estiva", "RAVESTIVA", 16, "midsize", [
                ("ES4", "Estiva 4-door sedan", 15450),
                ("ES5", "Estiva 5-door sport wagon", 16290)],
               aprox=True),
        ]),
    ]
    luxury = [
        ("SELWYN", [
            mk("SELWYN", "Regent", "SELREGENT", 36, "luxury", [
                ("RG4", "Regent 4-door sedan", 35800),
                ("RG4-L", "Regent L long wheelbase sedan", 39950)]),
            mk("SELWYN", "Sovereign", "SELSOVEREIGN", 47, "luxury", [
                ("SV4", "Sovereign 4-door sedan", 46500),
                ("SV4-V12", "Sovereign V12 sedan", 58900)]),
            mk("SELWYN", "Regent Coupe", "SELREGCPE", 41, "luxury", [
                ("RC2", "Regent 2-door coupe", 40750)]),
            mk("SELWYN", "Touring GT", "SELTOURING", 52, "sport", [
                ("TG2", "Touring GT coupe", 51950),
                ("TG2-C", "Touring GT convertible", 57400)],
               aprox=True),
        ]),
        ("QUILLON", [
            mk("QUILLON", "Arc", "QUIARC", 29, "sport", [
                ("AC2", "Arc 2-door coupe", 28950)]),
            mk("QUILLON", "Arc Spyder", "QUIARCSPY", 34, "sport", [
                ("AS2", "Arc Spyder convertible", 33875),
                ("AS2-SE", "Arc Spyder SE convertible", 36490)]),
            mk("QUILLON", "Meteor", "QUIMETEOR", 68, "sport", [
                ("MT2", "Meteor V8 coupe", 67900)]),
        ]),
    ]
    embedded = {"SELREGCPE", "SELTOURING", "QUIMETEOR"}
    for _, models in luxury:
        for m in models:
            m.embedded = m.lst in embedded
    return [
        ("domestic", "American Makes",
         "m; 1993 domestic prices effective with 6/1/93 price changes.", domestic,
         dict(crlf=False, scramble_every=0)),
        ("import", "Import Makes",
         "m; Import prices include port processing; see destination line.", imports,
         dict(crlf=False, scramble_every=3)),
        ("luxury", "Luxury and Sport Makes",
         "m; Luxury and sport prices subject to importer allocation.", luxury,
         dict(crlf=True, scramble_every=0)),
    ]


# ----------------------------------------------------------------------------
# Make files


DATA_MARKER = "* data "


def model_line(m, pos):
    line = " %s;%s;%d;%d;" % (m.name, m.lst, m.kprice, pos)
    if m.aprox:
        line += " *"
    return line


def make_file_bytes(title, makes, opts, positions):
    w = Writer(max_line=79, **opts)
    w.plain("* %s - 1993 model year make file" % title)
    w.plain("* model lines: ' name;list name;price in $1000;data position;[*]'")
    if any(m.embedded for _, models in makes for m in models):
        w.plain("* price data of some models follows the *eof line, each block after")
        w.plain("* its '* data LISTNAME' line; 'pricedesk-data index' sets the positions")
    w.plain("")
    for make, models in makes:
        w.line("%s;" % make)
        for m in models:
            w.line(model_line(m, positions.get(m.lst, 0)))
        w.plain("")
    w.plain("*eof")
    blocks = {}
    for make, models in makes:
        for m in models:
            if m.embedded:
                w.plain(DATA_MARKER + m.lst)
                blocks[m.lst] = len(w.out)
                sub = Writer(crlf=opts["crlf"], scramble_every=m.scramble_every)
                m.write(sub)
                w.out += sub.out
    return bytes(w.out), blocks


def write_make_file(data_dir, name, title, makes, opts):
    # Each block's position is written into its model line, which can change
    # the lines' lengths and so the positions: repeat until they hold.
    positions = {m.lst: 1 for _, ms in makes for m in ms if m.embedded}
    for _ in range(10):
        data, blocks = make_file_bytes(title, makes, opts, positions)
        if blocks == positions:
            break
        positions = blocks
    else:
        raise SystemExit("data positions of %s do not settle" % name)
    write_file(os.path.join(data_dir, name + ".93"), data)


# ----------------------------------------------------------------------------
# Configuration lines and the help file


def update_config(data_dir, entries):
    """Puts our 'L', 'M' and 'm' lines into config.93, before its first
    'X' line, keeping every other line byte for byte."""
    path = os.path.join(data_dir, "config.93")
    ours = ["L;styles\\;"]
    ours += ["M;%s;%s;" % (title, name) for name, title, _, _, _ in entries]
    ours += [msg for _, _, msg, _, _ in entries]
    try:
        with open(path, "rb") as f:
            old = f.read()
    except FileNotFoundError:
        print("no %s: its 'L', 'M' and 'm' lines were not written" % path)
        return
    eol = b"\r\n" if b"\r\n" in old else b"\n"
    kept = [l for l in old.splitlines(keepends=True)
            if l[:1] not in (b"L", b"M", b"m")]
    at = next((i for i, l in enumerate(kept) if l[:1] == b"X"), len(kept))
    new = [l.encode("latin-1") + eol for l in ours]
    write_file(path, b"".join(kept[:at] + new + kept[at:]))


HELP = """\
OPTIONS SCREEN HELP
Up/Down move the bar one line; PgUp/PgDn a page;
Home and End go to the first and the last page.
Ins selects the highlighted option; Del deselects it.
An option that needs another shows the REQUIRMENT
ERROR box with what it requires; Esc leaves it.

F1  this help          F2  model information
F3  standard equipment lines on or off
F4  what selecting this option would change
F5  the options that include or select it
F6  what this option requires
F7  save this build as a quote for a customer;
    F7 on the main menu lists the saved quotes
F8  print the price summary    F9  loan table
Alt-L shows every option, also those not available.
Alt-P types a new list price for the option.
Alt-E, Alt-I, Alt-S force excluded, included or
selected; the rules leave such an option alone
until another option's rule sets it.
?  why this option stands as it does and what it
    would take to get it; Enter makes a change.
Esc or Backspace returns to the style list.
Alt-D opens the deal worksheet: price, trade-in,
tax, loan payment and schedule, payment grid, lease.
In it Up/Down move, typing replaces, Enter accepts,
F2 shows the schedule and F8 prints the deal sheet.
Whole cents, rounded half up; the payment
P r / (1 - (1 + r)^-n) is exact to the cent.
/ finds an option by code or description, n the
next one.  Mouse: a click moves the bar, a double
click is Enter, the wheel moves.  Ctrl-L redraws.

STATUS LETTERS (column S)
 O  optional: Ins selects it
 o  made optional by a selected option
 S  selected by you
 s  selected with another option (priced)
 I  standard equipment of the style
 i  included in a selected option (no charge)
 E  not available with this style
 e  excluded by a selected option
 p  available only in a package
 d  other destination charge; Ins selects it
 D  destination charge chosen: replaces shipping
 C  caption line

THE REL COLUMN
REL shows the number of the option whose rule
set this option's status or price.  Find that
number in the REF column to see why an option
is included, excluded or priced differently.
999 marks an option you changed by hand.

PRICES
Prices followed by * are approximate.  Invoice
prices are the dealer's cost before incentives;
the summary adds style, shipping and options.
"""


def write_help(data_dir):
    for line in HELP.splitlines():
        if len(line) > 55:
            raise SystemExit("help line over 55 characters: %r" % line)
    write_file(os.path.join(data_dir, "helpfile.txt"), HELP.encode("latin-1"))


# ----------------------------------------------------------------------------


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data")
    rng = random.Random(1993)
    used = write_universal(data_dir)
    entries = catalogue(rng)
    style_dir = os.path.join(data_dir, "styles")
    # A few style files show the other encodings a publisher may use.
    all_models = [m for _, _, _, makes, _ in entries for _, ms in makes for m in ms]
    for k, m in enumerate(all_models):
        if k % 4 == 1:
            m.crlf = True
        if k % 5 == 2:
            m.scramble_every = 2
        if k % 9 == 4:
            m.scramble_every = 1
    report = []
    for m in all_models:
        figures = m.check_capacity()
        report.append((m.lst, figures))
        if not m.embedded:
            w = Writer(crlf=m.crlf, scramble_every=m.scramble_every)
            m.write(w)
            write_file(os.path.join(style_dir, m.lst[:12] + "S"), bytes(w.out))
    for name, title, _, makes, opts in entries:
        write_make_file(data_dir, name, title, makes, opts)
    update_config(data_dir, entries)
    write_help(data_dir)
    print("universal texts: %d bytes" % used)
    for lst, (recs, working, final, pcs, text) in report:
        print("%-13s records=%3d relations=%3d/%3d price-changes=%3d text=%4d"
              % (lst, recs, working, final, pcs, text))


if __name__ == "__main__":
    main()
