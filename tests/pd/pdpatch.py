"""A Pd patch written object by object, for the scripts that generate
the real-Pd cases (tests/pd/mc, tests/pd/fault)."""


class Patch:
    def __init__(self, canvas="0 50 900 560 12"):
        self.canvas = canvas
        self.objs = []
        self.cons = []

    def add(self, text):
        self.objs.append(text)
        return len(self.objs) - 1

    def obj(self, x, y, text):
        return self.add(f"#X obj {x} {y} {text};")

    def msg(self, x, y, text):
        return self.add(f"#X msg {x} {y} {text};")

    def con(self, a, o, b, i):
        self.cons.append(f"#X connect {a} {o} {b} {i};")

    def text(self):
        return "\n".join([f"#N canvas {self.canvas};"] + self.objs + self.cons) + "\n"
