#!/usr/bin/env python3
"""Checks the object form of record sets and records with Python's json.

1. The probe's version x type matrix: every document parses; members come
   in the order the form gives for each version; every row has exactly as
   many values as the description has entries; money, date-time and
   hierarchy descriptions change at the documented versions.
2. Record sets built here (random columns and rows, nulls, escapes and
   characters outside the BMP; navigation results, paths, outcome records
   and other metadata) are read by the probe and written back unchanged at
   versions 3 to 6.
"""
import json
import random
import subprocess
import sys

PROBE = sys.argv[1]


def pairs(items):
    return items  # keep member order: objects become lists of pairs


def load(text):
    return json.loads(text, object_pairs_hook=pairs, parse_float=str)


def keys(obj):
    return [k for k, _ in obj]


def member(obj, key):
    for k, v in obj:
        if k == key:
            return v
    raise KeyError(key)


def expected_order(version, kind, has_key, members=()):
    data = ["d"] + (["k"] if has_key else [])
    fmt = ["s"] + (["f"] if version in (4, 5) else [])
    order = (["f"] if version >= 6 else []) + data + fmt + list(members)
    if version >= 3:
        order.append("_type")
    return order


def check_object(version, obj, kind, where):
    """A record or record-set object without metadata members: member order,
    a format numbered from 0 and described, rows as long as the description.
    Returns the rows as lists of values."""
    assert keys(obj) == expected_order(version, kind, False), (where, keys(obj))
    if version >= 4:
        assert member(obj, "f") == 0, where
    s = member(obj, "s")
    d = member(obj, "d")
    if kind == "record" and version <= 2:
        assert keys(d) == keys(s), where
        return [[v for _, v in d]]
    rows = [d] if kind == "record" else d
    for row in rows:
        assert len(row) == len(s), (where, row, s)
    return rows


def check_members(version, doc, where):
    """A set with every metadata member: "n", "p", "r", "m" after the
    format, each numbered afresh; the roots' own results in "n"."""
    assert keys(doc) == expected_order(version, "recordset", False, "nprm"), (where, keys(doc))
    roots = check_object(version, member(doc, "n"), "recordset", where + " n")
    results = [row[1] for row in roots]
    assert results[:2] == [None, True], (where, results)
    assert dict(results[2]) == {"before": False, "after": True}, (where, results)
    assert [row[0] for row in roots] == ["a", "b", "c"], (where, roots)
    assert check_object(version, member(doc, "p"), "recordset", where + " p") == [[2, None], [None, "путь"]], where
    assert check_object(version, member(doc, "r"), "record", where + " r") == [[3, None]], where
    assert check_object(version, member(doc, "m"), "record", where + " m") == [["2.5"]], where


def check_nested(version, doc, where):
    """Nested objects: member order, row lengths against the description
    (found through the format number where "s" is left out), and at v6 one
    description per distinct format."""
    described = {}
    counts = {"s": 0}

    def visit(obj, kind):
        names = keys(obj)
        has_s = "s" in names
        if version >= 6:
            number = member(obj, "f")
            if has_s:
                assert number not in described, (where, number)
            else:
                assert number in described, (where, number)
        else:
            assert has_s, where
        order = expected_order(version, kind, False)
        if not has_s:
            order = [k for k in order if k != "s"]
        assert names == order, (where, kind, names, order)
        if has_s:
            counts["s"] += 1
            entries = member(obj, "s")
            if kind == "record" and version <= 2:
                entries = [pairs([("n", k), ("t", v)]) for k, v in entries]
            if version >= 6:
                described[member(obj, "f")] = entries
        else:
            entries = described[member(obj, "f")]
        types = [member(e, "t") for e in entries]
        d = member(obj, "d")
        if kind == "record" and version <= 2:
            rows = [[v for _, v in d]]
        else:
            rows = [d] if kind == "record" else d
        for row in rows:
            assert len(row) == len(entries), (where, kind, row, entries)
            for value, t in zip(row, types):
                if t == "Выборка":
                    visit(value, "recordset")
                elif t == "Запись" and value is not None:
                    visit(value, "record")

    visit(doc, "recordset")
    # The outer format and one nested format at v6; every object described below.
    assert counts["s"] == (2 if version >= 6 else 7), (where, counts)
    if version >= 6:
        assert sorted(described) == [0, 1], (where, sorted(described))


def check_matrix():
    out = subprocess.run([PROBE, "matrix"], check=True, capture_output=True, text=True).stdout
    seen = 0
    for line in out.splitlines():
        version, name, text = line.split("\t", 2)
        version = int(version)
        doc = load(text)
        seen += 1
        where = f"{name} v{version}"
        if name == "nested":
            check_nested(version, doc, where)
            continue
        if name == "members":
            check_members(version, doc, where)
            continue
        has_key = name != "hierarchy"
        assert keys(doc) == expected_order(version, name, has_key), (where, keys(doc))
        if version >= 3:
            assert member(doc, "_type") == ("record" if name == "record" else "recordset"), where
        if version >= 4:
            number = member(doc, "f")
            assert number == 0, (where, number)
        s = member(doc, "s")
        d = member(doc, "d")
        if name == "record" and version <= 2:
            # The object form: "d" and "s" keyed by field name, same order.
            assert keys(d) == keys(s), where
            continue
        entries = s
        names = [member(e, "n") for e in entries]
        rows = [d] if name == "record" else d
        for row in rows:
            assert len(row) == len(entries), (where, len(row), len(entries))
        types = {member(e, "n"): member(e, "t") for e in entries}
        if name in ("matrix", "record"):
            money = types["money"]
            if version >= 4:
                assert dict(money) == {"n": "Деньги", "p": 4}, (where, money)
                assert dict(types["money_text"]) == {"n": "Деньги", "p": 2, "l": True}, where
                assert rows[0][names.index("money")] == "1.2345", where
                assert rows[0][names.index("money_text")] == "3.50", where
            else:
                assert money == "Деньги", where
                # Written as a number: parse_float keeps its text.
                assert rows[0][names.index("money")] == "1.2345", where
            local = types["local"]
            if version >= 5:
                assert dict(local) == {"n": "Дата и время", "tz": False}, where
            else:
                assert local == "Дата и время", where
            assert types["text"] == "Текст", where
            assert types["c22"] == ("Число целое" if version == 1 else "Идентификатор"), where
            enum = dict(types["enum"])
            dictionary = member(types["enum"], "s")
            assert keys(dictionary) == (["0", "3"] if version == 1 else ["null", "0", "3"]), (where, dictionary)
            assert keys(member(types["flags"], "s")) == ["0", "3"], where
            assert enum["n"] == "Перечисляемое", where
            assert member(doc, "k") == "key", where
        if name == "hierarchy":
            if version <= 2:
                assert names == ["Раздел", "x"], (where, names)
                assert dict(types["Раздел"]) == {"n": "Иерархия", "b": True, "f": None}, where
                node = d[0][0]
                assert node == ([None, 2] if version == 1 else [[2, "n"], None, None]), (where, node)
            else:
                assert names == ["Раздел", "Раздел@", "Раздел$", "x"], (where, names)
                marks = [dict(e).get("s") for e in entries]
                assert marks == ["Иерархия"] * 3 + [None], (where, marks)
    assert seen == 30, seen


COLUMN_TYPES = ["Логическое", "Число целое", "Строка", "Число вещественное"]
ALPHABET = "az09 \"\\/\n\t\u00e9\u0436\u4e2d\U0001f600"


def random_value(rng, type_name):
    if rng.random() < 0.2:
        return None
    if type_name == "Логическое":
        return rng.random() < 0.5
    if type_name == "Число целое":
        return rng.choice([0, -1, 2 ** 63 - 1, -(2 ** 63), rng.randint(-10 ** 9, 10 ** 9)])
    if type_name == "Строка":
        return "".join(rng.choice(ALPHABET) for _ in range(rng.randint(0, 6)))
    return rng.choice([0.5, -2.25, 1e300, 5e-324, rng.uniform(-1e6, 1e6)])


def random_object(rng, version, kind, rows):
    columns = [(f"c{i}", rng.choice(COLUMN_TYPES)) for i in range(rng.randint(1, 6))]
    data = [[random_value(rng, t) for _, t in columns] for _ in range(rows)]
    doc = {}
    if version >= 6:
        doc["f"] = 0
    doc["d"] = data[0] if kind == "record" else data
    doc["s"] = [{"n": n, "t": t} for n, t in columns]
    if version in (4, 5):
        doc["f"] = 0
    return doc


def random_navigation(rng):
    kind = rng.randrange(3)
    if kind == 0:
        return rng.random() < 0.5
    if kind == 1:
        return rng.choice([0, 1, 2 ** 63, 2 ** 64 - 1, rng.randint(0, 10 ** 12)])
    return {"before": rng.random() < 0.5, "after": rng.random() < 0.5}


def random_set(rng, version):
    """A record-set document, sometimes with the metadata members "n", "p",
    "r" and "m" (each numbered from 0)."""
    doc = random_object(rng, version, "recordset", rng.randint(0, 5))
    if rng.random() < 0.5:
        if rng.random() < 0.7:
            doc["n"] = random_navigation(rng)
        if rng.random() < 0.7:
            doc["p"] = random_object(rng, version, "recordset", rng.randint(0, 3))
            if version >= 3:
                doc["p"]["_type"] = "recordset"
        if rng.random() < 0.7:
            doc["r"] = random_object(rng, version, "record", 1)
            if version >= 3:
                doc["r"]["_type"] = "record"
        if rng.random() < 0.7:
            doc["m"] = random_object(rng, version, "record", 1)
            if version >= 3:
                doc["m"]["_type"] = "record"
    if version >= 3:
        doc["_type"] = "recordset"
    return doc


def check_echo():
    rng = random.Random(20261214)
    for version in (3, 4, 5, 6):
        docs = [random_set(rng, version) for _ in range(60)]
        text = "".join(json.dumps(d, ensure_ascii=rng.random() < 0.5) + "\n" for d in docs)
        out = subprocess.run([PROBE, "echo", str(version)], input=text, check=True, capture_output=True,
                             text=True).stdout.splitlines()
        assert len(out) == len(docs), (version, len(out))
        for doc, line in zip(docs, out):
            assert not line.startswith("error:"), (version, line, doc)
            back = json.loads(line, object_pairs_hook=pairs)
            assert keys(back) == list(doc.keys()), (version, line)
            assert json.loads(line) == doc, (version, json.dumps(doc, ensure_ascii=False), line)


def main():
    check_matrix()
    check_echo()
    print("ok")


if __name__ == "__main__":
    main()
