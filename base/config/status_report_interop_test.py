#!/usr/bin/env python3
"""Checks the service reports against Python's own parsers: ElementTree reads
the status and configuration XML (windows-1251) and html.parser the HTML
pages. Keys with blanks, quotes, "<", "&", colons and Cyrillic, values with
markup and line ends must come back exactly as stored, passwords as "***",
and no text may add an element or a script of its own."""
import html.parser
import os
import random
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PASSWORD = 3
STRING = 0
CYRILLIC = "абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
TEXT = "abcXYZ019 _-.:;,!?=+#%$()[]{}'\"<>&/\\" + CYRILLIC

FIXED_KEYS = [
    ("Ядро.Логирование.Уровень", "3", STRING),
    ("Управление облаком.Параметризация.СкрытиеПаролей", "да", STRING),
    ('ключ "в кавычках"', "'одинарные' и \"двойные\"", STRING),
    ("a<b", "<script>alert(1)</script>", STRING),
    ("a&b", "&amp; уже экранировано", STRING),
    ("ns:key", "x", STRING),
    ("xmlKey", "зарезервировано", STRING),
    ("1число", "]]>", STRING),
    ("Кириллица ёЁ", "строка 1\r\nстрока 2\tтаб", STRING),
    ("База.Пароль", "секрет <&>", PASSWORD),
    ("Параметр", "ключ с именем элемента", STRING),
]


def hexed(text):
    return "-" + text.encode("utf-8").hex()


def word(rng, low, high):
    return "".join(rng.choice(TEXT) for _ in range(rng.randint(low, high)))


def run(probe, mode, lines):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False, encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
        path = f.name
    try:
        out = subprocess.run([probe, mode, path], capture_output=True, timeout=60)
    finally:
        os.unlink(path)
    if out.returncode != 0:
        raise AssertionError(f"probe {mode} failed ({out.returncode}): {out.stderr.decode(errors='replace')}")
    return out.stdout


def config_cases():
    rng = random.Random(8161)
    cases = {key: (value, kind) for key, value, kind in FIXED_KEYS}
    for _ in range(40):
        key = word(rng, 1, 12).strip() or "k"
        cases[key] = (word(rng, 0, 20), rng.choice([STRING, STRING, PASSWORD]))
    return cases


def expected_value(value, kind):
    return "***" if kind == PASSWORD else value


def check_config_xml(probe, cases, failures):
    data = run(probe, "config", [f"{hexed(k)} {hexed(v)} {kind}" for k, (v, kind) in cases.items()])
    try:
        root = ET.fromstring(data)
    except ET.ParseError as e:
        failures.append(f"config XML does not parse: {e}\n{data.decode('cp1251', errors='replace')}")
        return None
    if root.tag != "БазоваяКонфигурация":
        failures.append(f"config XML root: {root.tag!r}")
    seen = {}
    for element in root:
        if len(element):
            failures.append(f"config XML element {element.tag!r} has children")
        key = element.get("имя") if element.tag == "Параметр" and "имя" in element.attrib else element.tag
        seen[key] = element.text or ""
    for key, (value, kind) in cases.items():
        if seen.get(key) != expected_value(value, kind):
            failures.append(f"config XML key {key!r}: expected {expected_value(value, kind)!r}, "
                            f"got {seen.get(key)!r}")
    # The probe stores its parameters as given (no expansion of name=value
    # texts), so nothing else may appear.
    for key in seen:
        if key not in cases:
            failures.append(f"config XML has a key that was never stored: {key!r}")
    return seen


class Collector(html.parser.HTMLParser):
    """Text of the elements whose tag (and class) the caller names."""

    def __init__(self, wanted):
        super().__init__(convert_charrefs=True)
        self.wanted = wanted
        self.current = None
        self.texts = []
        self.scripts = 0

    def handle_starttag(self, tag, attrs):
        if tag == "script":
            self.scripts += 1
        name = (tag, dict(attrs).get("class"))
        if name in self.wanted:
            self.current = name
            self.texts.append((name, ""))

    def handle_endtag(self, tag):
        if self.current and tag == self.current[0]:
            self.current = None

    def handle_data(self, data):
        if self.current:
            name, text = self.texts[-1]
            self.texts[-1] = (name, text + data)


def check_config_html(probe, cases, in_xml, failures):
    data = run(probe, "config-html", [f"{hexed(k)} {hexed(v)} {kind}" for k, (v, kind) in cases.items()])
    collector = Collector({("td", None)})
    collector.feed(data.decode("cp1251"))
    cells = [text for _, text in collector.texts]
    # The same parameters as the XML shows, in the store's key order (by code point).
    expected = []
    for key in sorted(in_xml or {}):
        expected += [key, in_xml[key]]
    if in_xml is not None and cells != expected:
        failures.append(f"config HTML cells: expected {expected!r}, got {cells!r}")
    if collector.scripts:
        failures.append(f"config HTML carries {collector.scripts} script element(s)")


def status_cases():
    rng = random.Random(8162)
    modules = [
        ('модуль "1" <b>&</b>', 1, "", "всё <i>готово</i>", 0),
        ("a:b xml", 0, "ошибка </Ошибка><script>alert(1)</script>", "", 1),
        ("Пустая ошибка", 0, "", "", 2),
        ("", 1, "", "", 0),
        ("строки", 1, "", "1\r\n2\t3", 0),
    ]
    for _ in range(10):
        modules.append((word(rng, 1, 10), rng.randint(0, 1), word(rng, 0, 15), word(rng, 0, 15), rng.randint(0, 2)))
    return modules


def check_status_xml(probe, modules, failures):
    data = run(probe, "status", [f"{hexed(n)} {s} {hexed(e)} {hexed(i)} {k}" for n, s, e, i, k in modules])
    try:
        root = ET.fromstring(data)
    except ET.ParseError as e:
        failures.append(f"status XML does not parse: {e}\n{data.decode('cp1251', errors='replace')}")
        return
    all_good = all(s for _, s, _, _, _ in modules)
    state_text = {1: "Всё хорошо", 0: "Есть проблемы"}
    if root.tag != "СервисКОВУ" or root.findtext("Состояние") != state_text[int(all_good)]:
        failures.append(f"status XML head: {root.tag!r} {root.findtext('Состояние')!r}")
    if root.findtext("ЧислоМодулей") != str(len(modules)):
        failures.append(f"status XML count: {root.findtext('ЧислоМодулей')!r}")
    listed = [(m.get("имя"), m.findtext("Состояние"), m.findtext("Ошибка"), m.findtext("Информация"))
              for m in root.findall("Модуль")]
    expected = [(n, state_text[s], e if not s else None, i if s and i else None)
                for n, s, e, i, _ in modules if n]
    if listed != expected:
        failures.append(f"status XML modules: expected {expected!r}, got {listed!r}")
    uptime = root.findtext("ВремяРаботы") or ""
    parts = uptime.split(":")
    if len(parts) != 3 or not all(p.isdigit() for p in parts) or len(parts[1]) != 2 or len(parts[2]) != 2:
        failures.append(f"status XML uptime: {uptime!r}")


def check_status_html(probe, modules, failures):
    data = run(probe, "status-html", [f"{hexed(n)} {s} {hexed(e)} {hexed(i)} {k}" for n, s, e, i, k in modules])
    collector = Collector({("div", "module"), ("div", "details")})
    collector.feed(data.decode("cp1251"))
    texts = [text for _, text in collector.texts]
    expected = []
    for n, s, e, i, _ in modules:
        if n:
            expected += [n, e if not s else (i or "Работает в штатном режиме")]
    if texts != expected:
        failures.append(f"status HTML cells: expected {expected!r}, got {texts!r}")
    if collector.scripts != 1:
        failures.append(f"status HTML has {collector.scripts} script elements, expected its own one")


def main():
    probe = sys.argv[1]
    failures = []
    cases = config_cases()
    in_xml = check_config_xml(probe, cases, failures)
    check_config_html(probe, cases, in_xml, failures)
    modules = status_cases()
    check_status_xml(probe, modules, failures)
    check_status_html(probe, modules, failures)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
