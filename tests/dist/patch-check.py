#!/usr/bin/env python3
"""Static checks of a Pd patch file as a user will see it opened.

usage: patch-check.py <max right> <max bottom> <patch.pd>...

For every window (the patch and each subpatch) of each file:
- its placement and size, "#N canvas x y w h", lie within
  x + w <= max right and y + h <= max bottom (the menu bar and a title bar
  come on top of that);
- every box, comment, graph and GUI object lies within the window;
- no two of them overlap, and no text comes within 3 px of a separator
  (a [cnv] of 5 px height or less) nor runs past its ends;
- no wire runs through a box, a comment or a graph other than the two
  it joins;
- "$" is written "\\$" in every box (Pd would expand a bare $0 at load);
- no comment holds a ";" (Pd breaks the line after it) or a number with a
  full stop after it, "0." (Pd shows the number without it).

The sizes are those of Pd's font table at zoom 1 (font 12: 7 x 16 px a
character), with text wrapped as Pd wraps it (at 60 characters or at the
box's ", f N" width, at word boundaries). Inlets and outlets are placed as
Pd places them, from a table of the objects the project's patches use;
an object not in the table is reported, so the check never guesses.
"""
import re
import sys

FONTS = {8: (5, 11), 10: (6, 13), 12: (7, 16), 16: (10, 19), 24: (14, 29), 36: (22, 44)}
IOWIDTH = 7
MARGIN = 3  # what text keeps clear of a separator, in px


def split_records(data):
    """Pd records: ';' ends one unless escaped; returns (line, text) pairs."""
    records, cur, line, start = [], [], 1, 1
    i = 0
    while i < len(data):
        ch = data[i]
        if ch == "\\" and i + 1 < len(data):
            cur.append(data[i:i + 2])
            line += data[i + 1] == "\n"
            i += 2
            continue
        if ch == ";":
            records.append((start, "".join(cur).strip()))
            cur = []
            i += 1
            while i < len(data) and data[i] in " \n":
                line += data[i] == "\n"
                i += 1
            start = line
            continue
        line += ch == "\n"
        cur.append(ch)
        i += 1
    return records


def atoms(text):
    """Splits at unescaped white space; keeps escapes."""
    return [a for a in re.split(r"(?<!\\)\s+", text) if a]


def shown(words):
    """The text Pd shows for a box's atoms."""
    out = ""
    for w in words:
        w = w.replace("\\,", ",").replace("\\;", ";").replace("\\$", "$").replace("\\ ", " ")
        if w in (",", ";") and out:
            out += w
        else:
            out += (" " if out else "") + w
    return out


def wrap(text, limit):
    """Lines as Pd wraps them: at a space before the limit, or hard at it."""
    lines = []
    for para in text.split("\n"):
        while len(para) > limit:
            cut = para.rfind(" ", 0, limit + 1)
            if cut <= 0:
                cut = limit
            lines.append(para[:cut])
            para = para[cut:].lstrip(" ")
        lines.append(para)
    return lines


# inlets, outlets of the objects used; a function of the arguments.
def _n(args, base=0):
    return base + max(len(args), 1)


def _sub(args, table):
    """Objects with a function as first argument ([list trim]); None: unknown."""
    return table.get(args[0]) if args else None


def _chans(args):
    n = int(float(args[1])) if len(args) > 1 else 0
    return n if n > 0 else 2


IO = {
    "tirovane~": lambda a: (3, 2),
    "phasor~": lambda a: (2, 1), "osc~": lambda a: (2, 1), "cos~": lambda a: (1, 1),
    "tabwrite~": lambda a: (1, 0), "tabread~": lambda a: (2, 1), "tabread4~": lambda a: (2, 1),
    "tabread": lambda a: (2, 1), "tabwrite": lambda a: (2, 0),
    "sig~": lambda a: (1, 1), "vline~": lambda a: (3, 1), "line~": lambda a: (2, 1),
    "snapshot~": lambda a: (1, 1), "edge~": lambda a: (1, 2), "rzero~": lambda a: (2, 1),
    "samphold~": lambda a: (2, 1), "noise~": lambda a: (1, 1), "lop~": lambda a: (2, 1),
    "*~": lambda a: (2, 1), "+~": lambda a: (2, 1), "-~": lambda a: (2, 1),
    "/~": lambda a: (2, 1), "dac~": lambda a: (len(a) or 2, 0), "clip~": lambda a: (3, 1),
    "mtof": lambda a: (1, 1), "mtof~": lambda a: (1, 1),
    "t": lambda a: (1, _n(a)), "trigger": lambda a: (1, _n(a)),
    "route": lambda a: (2 if len(a) == 1 else 1, _n(a, 1)),
    "sel": lambda a: (2 if len(a) == 1 else 1, _n(a, 1)),
    "select": lambda a: (2 if len(a) == 1 else 1, _n(a, 1)),
    "del": lambda a: (2, 1), "delay": lambda a: (2, 1), "pipe": lambda a: (_n(a, 1), _n(a)),
    "metro": lambda a: (2, 1), "loadbang": lambda a: (1, 1),
    "f": lambda a: (2, 1), "float": lambda a: (2, 1), "i": lambda a: (2, 1),
    "+": lambda a: (2, 1), "-": lambda a: (2, 1), "*": lambda a: (2, 1),
    "/": lambda a: (2, 1), "mod": lambda a: (2, 1), "%": lambda a: (2, 1),
    "spigot": lambda a: (2, 1), "until": lambda a: (2, 1), "change": lambda a: (1, 1), "moses": lambda a: (2, 2),
    "print": lambda a: (1, 0), "soundfiler": lambda a: (1, 2),
    "s": lambda a: (1 if a else 2, 0), "send": lambda a: (1 if a else 2, 0),
    "r": lambda a: (0 if a else 1, 1), "receive": lambda a: (0 if a else 1, 1),
    "s~": lambda a: (1, 0), "r~": lambda a: (0 if a else 1, 1),
    "throw~": lambda a: (1, 0), "catch~": lambda a: (0, 1),
    "inlet": lambda a: (0, 1), "outlet": lambda a: (1, 0),
    "inlet~": lambda a: (0, 1), "outlet~": lambda a: (1, 0),
    "samplerate~": lambda a: (1, 1), "threshold~": lambda a: (3, 2),
    "expr~": lambda a: (1, 1), "==": lambda a: (2, 1), "!=": lambda a: (2, 1),
    "sqrt~": lambda a: (1, 1), "wrap~": lambda a: (1, 1), "block~": lambda a: (1, 0), "switch~": lambda a: (1, 0),
    "declare": lambda a: (0, 0), "table": lambda a: (1, 0), "namecanvas": lambda a: (0, 0),
    "array": lambda a: _sub(a, {"define": (1, 1), "get": (3, 1), "set": (3, 0), "size": (2, 1)}),
    "text": lambda a: _sub(a, {"define": (1, 1), "get": (3, 1), "size": (2, 1),
                               "sequence": (2, 3 if "-w" in a else 1 if "-g" in a else 2)}),
    "list": lambda a: _sub(a, {"trim": (1, 1), "append": (2, 1), "prepend": (2, 1),
                               "split": (2, 3), "length": (1, 1)}),
    # [snake~ in N] and [snake~ out N]: N signal inlets or outlets (2 without N)
    "snake~": lambda a: _sub(a, {"in": (_chans(a), 1), "out": (1, _chans(a))}),
    "cnv": lambda a: (0, 0), "bng": lambda a: (1, 1), "tgl": lambda a: (1, 1),
    "nbx": lambda a: (1, 1), "hsl": lambda a: (1, 1), "vsl": lambda a: (1, 1),
}


class Box:
    def __init__(self, kind, x, y, w, h, label, line, nin=0, nout=0, text=True):
        self.kind, self.x, self.y, self.w, self.h = kind, x, y, w, h
        self.label, self.line, self.nin, self.nout, self.text = label, line, nin, nout, text

    def port(self, n, count, bottom):
        if count <= 1:
            px = self.x
        else:
            px = self.x + (self.w - IOWIDTH) * n / (count - 1)
        return (px + IOWIDTH / 2, self.y + self.h if bottom else self.y)

    def __str__(self):
        return f"line {self.line} [{self.label}]"


class Canvas:
    def __init__(self, line, x, y, w, h, font, name):
        self.line, self.x, self.y, self.w, self.h, self.font = line, x, y, w, h, font
        self.name = name
        self.boxes = []  # by index; None for what has no place on it
        self.wires = []
        self.graph = None  # (w, h) from #X coords, when this is a graph

    def __str__(self):
        return f"window \"{self.name}\" (line {self.line})"


def text_box(kind, x, y, words, font, line, width_chars, label=None):
    cw, ch = FONTS.get(font, FONTS[12])
    text = shown(words) or " "
    text = text.replace("; ", ";\n") if kind == "msg" else text
    lines = wrap(text, width_chars or 60)
    chars = width_chars or max(len(s) for s in lines)
    if kind == "obj":
        chars = max(chars, 3)
    w = chars * cw + 4
    h = len(lines) * ch + 4
    if kind == "msg":
        w += 5  # the flag at its right
    return Box(kind, x, y, w, h, label or text.replace("\n", " ")[:40], line)


def parse(path):
    data = open(path, encoding="utf-8").read()
    problems = []
    canvases, stack = [], []
    for line, rec in split_records(data):
        a = atoms(rec)
        if len(a) < 2:
            continue
        if a[0] == "#N" and a[1] == "canvas":
            nums = [int(v) for v in a[2:6]]
            font = int(a[6]) if len(a) > 6 and not stack else (stack[-1].font if stack else 12)
            name = a[6] if stack and len(a) > 6 else path.rsplit("/", 1)[-1]
            c = Canvas(line, *nums, font, name)
            stack.append(c)
            continue
        if not stack:
            continue
        c = stack[-1]
        if a[0] != "#X":
            continue
        kind = a[1]
        if "$" in rec.replace("\\$", ""):
            problems.append(f"{path}: line {line}: a bare $ (write \\$): {rec[:60]}")
        width = 0
        m = re.search(r"(?<!\\),\s*f\s+(\d+)$", rec)
        if m:
            width = int(m.group(1))
            rec_core = rec[:m.start()]
            a = atoms(rec_core)
        words = a[2:]
        if kind == "text":
            if "\\;" in words:
                problems.append(f"{path}: line {line}: a \";\" in a comment breaks its line "
                                f"there: {rec[:60]}")
            for w in words[2:]:
                if re.fullmatch(r"[-+]?[0-9]+\.", w):
                    problems.append(f"{path}: line {line}: Pd shows \"{w}\" as a number, "
                                    f"without its full stop: {rec[:60]}")
        # ", f N" at the end sets the width in characters.
        if kind == "f" and len(a) == 3:
            if c.boxes and c.boxes[-1] is not None:
                b = c.boxes[-1]
                cw = FONTS[c.font][0]
                b.w = int(a[2]) * cw + 4 + (5 if b.kind == "msg" else 0)
            continue
        if kind in ("obj", "msg", "text", "floatatom", "symbolatom"):
            x, y = int(words[0]), int(words[1])
            rest = words[2:]
            if kind == "floatatom":
                wch = int(rest[0]) or 5
                cw, ch = FONTS[c.font]
                b = Box(kind, x, y, wch * cw + 4, ch + 5, "floatatom", line, 1, 1)
                c.boxes.append(b)
                continue
            if kind == "obj" and rest and rest[0] in ("cnv", "bng", "tgl", "nbx", "hsl", "vsl"):
                g = rest[0]
                if g == "cnv":
                    sel, w, h = int(rest[1]), int(rest[2]), int(rest[3])
                    label = rest[6] if len(rest) > 6 else "empty"
                    b = Box("cnv", x, y, w, h, "cnv " + label, line, text=False)
                    b.label_text = label
                elif g in ("bng", "tgl"):
                    s = int(rest[1])
                    b = Box(g, x, y, s + 1, s + 1, g, line, 1, 1)
                else:
                    b = Box(g, x, y, 30, 20, g, line, 1, 1)
                c.boxes.append(b)
                continue
            b = text_box(kind, x, y, rest, c.font, line, width)
            if kind == "obj":
                name = rest[0] if rest else ""
                io = IO[name](rest[1:]) if name in IO else None
                if io is not None:
                    b.nin, b.nout = io
                elif name != "pd":
                    problems.append(f"{path}: line {line}: [{name}]: inlets and outlets unknown "
                                    f"to this check (add it to IO)")
            elif kind == "msg":
                b.nin, b.nout = 1, 1
            b.label = shown(rest)[:40]
            c.boxes.append(b)
        elif kind == "restore":
            sub = stack.pop()
            canvases.append(sub)
            parent = stack[-1] if stack else None
            x, y = int(words[0]), int(words[1])
            if sub.graph is not None:
                b = Box("graph", x, y, sub.graph[0], sub.graph[1], "graph", line, 1, 1, text=False)
            else:
                b = text_box("obj", x, y, words[2:], parent.font, line, width)
                b.label = shown(words[2:])[:40]
                b.nin = sum(1 for s in sub.boxes if s is not None and s.kind == "obj"
                            and s.label.split(" ")[0] in ("inlet", "inlet~"))
                b.nout = sum(1 for s in sub.boxes if s is not None and s.kind == "obj"
                             and s.label.split(" ")[0] in ("outlet", "outlet~"))
                b.sub = sub
            parent.boxes.append(b)
        elif kind == "coords":
            c.graph = (int(float(words[4])), int(float(words[5])))  # its size in pixels
            c.name = "graph"
        elif kind == "array":
            c.boxes.append(None)
        elif kind == "connect":
            c.wires.append((line, *[int(v) for v in words[:4]]))
        else:
            c.boxes.append(None)
    canvases.extend(stack)
    # The order Pd lists inlets/outlets of a subpatch is by x; only the count matters here.
    return canvases, problems


def seg_hits_rect(p, q, r):
    """Does the segment p-q pass through the open rectangle r?"""
    (x0, y0), (x1, y1) = p, q
    rx0, ry0, rx1, ry1 = r
    t0, t1 = 0.0, 1.0
    dx, dy = x1 - x0, y1 - y0
    for pv, qv in ((-dx, x0 - rx0), (dx, rx1 - x0), (-dy, y0 - ry0), (dy, ry1 - y0)):
        if pv == 0:
            if qv <= 0:
                return False
        else:
            t = qv / pv
            if pv < 0:
                t0 = max(t0, t)
            else:
                t1 = min(t1, t)
    return t1 - t0 > 1e-9


def overlap(a, b, grow=0):
    return (a.x - grow < b.x + b.w and b.x - grow < a.x + a.w and
            a.y - grow < b.y + b.h and b.y - grow < a.y + a.h)


def check(path, right, bottom):
    canvases, problems = parse(path)
    for c in canvases:
        if c.graph is not None:
            continue
        where = f"{path}: {c}"
        if c.x < 0 or c.y < 0 or c.x + c.w > right or c.y + c.h > bottom:
            problems.append(f"{where}: at ({c.x},{c.y}), {c.w}x{c.h}: reaches past "
                            f"{right}x{bottom}")
        boxes = [b for b in c.boxes if b is not None]
        for b in boxes:
            if b.x < 0 or b.y < 0 or b.x + b.w > c.w or b.y + b.h > c.h:
                problems.append(f"{where}: {b} at ({b.x},{b.y}) {b.w}x{b.h} is not inside "
                                f"the window ({c.w}x{c.h})")
        rules = [b for b in boxes if b.kind == "cnv" and b.h <= 5]
        # A narrow [cnv] is a marker drawn over a graph.
        panels = [b for b in boxes if b.kind == "cnv" and b.h > 5 and b.w > 5]
        solid = [b for b in boxes if b.kind != "cnv"]
        for i, a in enumerate(solid):
            for b in solid[i + 1:]:
                if overlap(a, b):
                    problems.append(f"{where}: {a} and {b} overlap")
            for r in rules:
                if overlap(a, r, MARGIN):
                    problems.append(f"{where}: {a} comes within {MARGIN} px of the "
                                    f"separator at {r}")
            for p in panels:
                inside = (a.x >= p.x and a.y >= p.y and a.x + a.w <= p.x + p.w
                          and a.y + a.h <= p.y + p.h)
                if overlap(a, p) and not inside:
                    problems.append(f"{where}: {a} runs over the edge of {p}")
        for r in rules:
            if r.x + r.w > c.w:
                problems.append(f"{where}: separator {r} reaches past the window")
        for line, so, on, di, inn in c.wires:
            try:
                src, dst = c.boxes[so], c.boxes[di]
            except IndexError:
                problems.append(f"{where}: line {line}: a connection to a missing box")
                continue
            if src is None or dst is None:
                continue
            if on >= src.nout or inn >= dst.nin:
                problems.append(f"{where}: line {line}: {src} outlet {on} -> {dst} inlet {inn}:"
                                f" no such outlet or inlet ({src.nout} out, {dst.nin} in)")
                continue
            p = src.port(on, src.nout, True)
            q = dst.port(inn, dst.nin, False)
            for b in c.boxes:
                if b is None or b is src or b is dst or b.kind == "cnv":
                    continue
                if seg_hits_rect(p, q, (b.x, b.y, b.x + b.w, b.y + b.h)):
                    problems.append(f"{where}: line {line}: the wire {src} -> {dst} runs "
                                    f"through {b}")
    return problems


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    right, bottom = int(argv[1]), int(argv[2])
    problems = []
    for path in argv[3:]:
        problems += check(path, right, bottom)
    for p in problems:
        print("FAIL: " + p)
    if not problems:
        print("PASS: " + " ".join(argv[3:]))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
