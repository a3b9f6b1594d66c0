"""Drives records_model_tool with random sequences of record operations
(add, set, remove by name and by index list, rename, reserve, copy,
assignment, nesting a copy of a record and setting a field inside it) over
three record slots and checks every outcome and every
record's text form against a small model of names, types and values."""

import copy
import random
import subprocess
import sys

TYPES = ["int", "str", "dbl", "bool"]
NAMES = ["a", "b", "c", "Поле", "поле", "x_1", "Z", "имя"]
SEQUENCES = 8
STEPS = 250
ALPHABET = 'ab "\\я,{}:'


def value_text(kind, value):
    if value is None:
        return "null"
    if kind == "int":
        return str(value)
    if kind == "dbl":
        return "%.15g" % value
    if kind == "bool":
        return "true" if value else "false"
    if kind == "rec":
        return record_text(value)
    return '"' + value.replace('"', '\\"') + '"'


def record_text(fields):
    if not fields:
        return "{}"
    return "{" + ", ".join(n + ": " + value_text(k, v) for n, k, v in fields) + "}"


def random_value(rng, kind):
    if rng.random() < 0.15:
        return None
    if kind == "int":
        return rng.randint(-10**12, 10**12)
    if kind == "dbl":
        return round(rng.uniform(-1e6, 1e6), rng.randint(0, 6))
    if kind == "bool":
        return rng.random() < 0.5
    return "".join(rng.choice(ALPHABET) for _ in range(rng.randint(0, 12)))


def wire(kind, value):
    if value is None:
        return "NULL"
    if kind == "dbl":
        return repr(value)
    if kind == "bool":
        return "1" if value else "0"
    return str(value)


class Model:
    def __init__(self):
        self.slots = [[], [], []]

    def find(self, slot, name):
        for i, field in enumerate(self.slots[slot]):
            if field[0] == name:
                return i
        return None

    def apply(self, op):
        verb, slot = op[0], op[1]
        fields = self.slots[slot]
        if verb == "add":
            _, _, name, kind, value = op
            if self.find(slot, name) is not None:
                return "ERR Exception"
            fields.append([name, kind, value])
        elif verb == "set":
            _, _, name, kind, value = op
            i = self.find(slot, name)
            if i is None:
                return "ERR FieldNameNotFound"
            fields[i][2] = value
        elif verb == "remove":
            i = self.find(slot, op[2])
            if i is None:
                return "ERR FieldNameNotFound"
            del fields[i]
        elif verb == "removeidx":
            idx = sorted(set(op[2:]))
            if idx and idx[-1] >= len(fields):
                return "ERR ValueIsOutOfRange"
            for i in reversed(idx):
                del fields[i]
        elif verb == "rename":
            i = self.find(slot, op[2])
            if i is None:
                return "ERR FieldNameNotFound"
            j = self.find(slot, op[3])
            if j is not None and j != i:
                return "ERR Exception"
            fields[i][0] = op[3]
        elif verb == "reserve":
            pass
        elif verb == "nest":
            if self.find(slot, op[2]) is not None:
                return "ERR Exception"
            fields.append([op[2], "rec", copy.deepcopy(self.slots[op[3]])])
        elif verb == "setin":
            nested = fields[self.find(slot, op[2])][2]
            for field in nested:
                if field[0] == op[3]:
                    field[2] = op[4]
        elif verb in ("copy", "assign"):
            self.slots[op[2]] = copy.deepcopy(fields)
        return "ok"


def random_op(rng, model):
    slot = rng.randrange(3)
    fields = model.slots[slot]
    roll = rng.random()
    nested = [(f[0], g[0]) for f in fields if f[1] == "rec" for g in f[2] if g[1] == "int"]
    if roll < 0.04:
        return ["nest", slot, rng.choice(NAMES), rng.randrange(3)]
    if roll < 0.08 and nested:
        name, inner = rng.choice(nested)
        return ["setin", slot, name, inner, rng.randint(-1000, 1000)]
    if roll < 0.35 or not fields:
        kind = rng.choice(TYPES)
        return ["add", slot, rng.choice(NAMES), kind, random_value(rng, kind)]
    plain = [f for f in fields if f[1] != "rec"]
    if roll < 0.55 and plain:
        absent = [n for n in NAMES if n not in [f[0] for f in fields]]
        if rng.random() < 0.9 or not absent:
            name, kind, _ = rng.choice(plain)
        else:
            name, kind = rng.choice(absent), "int"
        return ["set", slot, name, kind, random_value(rng, kind)]
    if roll < 0.63:
        return ["remove", slot, rng.choice(NAMES)]
    if roll < 0.70:
        count = rng.randint(0, 3)
        return ["removeidx", slot] + [rng.randrange(len(fields) + 1) for _ in range(count)]
    if roll < 0.80:
        return ["rename", slot, rng.choice(NAMES), rng.choice(NAMES)]
    if roll < 0.85:
        return ["reserve", slot, rng.randint(0, 40)]
    return [rng.choice(["copy", "assign"]), slot, rng.randrange(3)]


def op_line(op):
    parts = [op[0], str(op[1])]
    if op[0] in ("add", "set"):
        parts += [op[2], op[3], wire(op[3], op[4])]
    else:
        parts += [str(p) for p in op[2:]]
    return "\t".join(parts)


def main():
    tool = sys.argv[1]
    failures = 0
    for seed in range(SEQUENCES):
        rng = random.Random(seed)
        model = Model()
        ops = []
        expected = []
        for _ in range(STEPS):
            op = random_op(rng, model)
            ops.append(op)
            expected.append(model.apply(op))
            expected.extend(record_text(s) for s in model.slots)
        stdin = "".join(op_line(op) + "\n" for op in ops)
        result = subprocess.run([tool], input=stdin.encode("utf-8"), stdout=subprocess.PIPE,
                                timeout=60, check=True)
        actual = result.stdout.decode("utf-8").split("\n")[:-1]
        for n, (want, got) in enumerate(zip(expected, actual)):
            if want != got:
                step = n // 4
                print("seed %d step %d (%s): expected %r, got %r" % (seed, step, op_line(ops[step]), want, got))
                failures += 1
                break
        if len(actual) != len(expected):
            print("seed %d: %d lines, expected %d" % (seed, len(actual), len(expected)))
            failures += 1
    if failures:
        sys.exit(1)
    print("%d sequences of %d operations agree with the model" % (SEQUENCES, STEPS))


if __name__ == "__main__":
    main()
