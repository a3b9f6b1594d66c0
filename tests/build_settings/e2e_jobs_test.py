#!/usr/bin/env python3
"""How many end-to-end tests `make test` runs at once (scripts/e2e-jobs), from
fake /proc/meminfo, /proc/self/cgroup and cgroup folders: four to a core, at
most eight, at most one per GiB of the smaller of MemAvailable and what the
cgroup's memory limit leaves beside its working set (what it uses less its
inactive file cache), at least one; `make e2e-jobs`, which prints the
number and the memory figure it took; and make's step that runs the tests,
which takes the number then, after set-up, unless E2E_JOBS is given.

usage: e2e_jobs_test.py <source folder>
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../..")
SCRIPT = os.path.join(SOURCE, "scripts", "e2e-jobs")
GIB = 1024 ** 3
V1_UNLIMITED = "9223372036854771712"


def meminfo(gib):
    return "MemTotal:       %d kB\nMemFree:         1024 kB\nMemAvailable:   %d kB\n" % (
        64 * 1024 * 1024, int(gib * 1024 * 1024))


class Machine:
    """A fake machine in a temporary folder: its meminfo, its process's
    /proc/self/cgroup and its cgroup files, each {relative path: text}."""

    def __init__(self, folder, meminfo_text, proc_cgroup, files):
        self.meminfo = os.path.join(folder, "meminfo")
        self.proc_cgroup = os.path.join(folder, "proc-self-cgroup")
        self.root = os.path.join(folder, "cgroup")
        os.makedirs(self.root)
        if meminfo_text is not None:
            with open(self.meminfo, "w") as f:
                f.write(meminfo_text)
        with open(self.proc_cgroup, "w") as f:
            f.write(proc_cgroup)
        for path, text in files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)

    def args(self):
        return ["--meminfo", self.meminfo, "--cgroup-root", self.root, "--proc-cgroup", self.proc_cgroup]


def memory_stat(stat):
    """A memory.stat file: {key: bytes}."""
    return "".join("%s %d\n" % (key, int(value)) for key, value in stat.items())


def v2(path, levels):
    """A v2 hierarchy: the process in `path`; levels: {folder: (max, current)
    or (max, current, {memory.stat key: bytes})}."""
    files = {"cgroup.controllers": "cpu memory pids\n"}
    for folder, (limit, used, *stat) in levels.items():
        files[os.path.join(folder, "memory.max")] = limit + "\n"
        files[os.path.join(folder, "memory.current")] = "%d\n" % used
        if stat:
            files[os.path.join(folder, "memory.stat")] = memory_stat(stat[0])
    return "0::%s\n" % path, files


def v1(path, levels):
    """A v1 memory hierarchy beside others, as the hybrid layout has it;
    levels as v2's."""
    files = {"unified/cgroup.controllers": "\n"}
    for folder, (limit, used, *stat) in levels.items():
        files[os.path.join("memory", folder, "memory.limit_in_bytes")] = limit + "\n"
        files[os.path.join("memory", folder, "memory.usage_in_bytes")] = "%d\n" % used
        if stat:
            files[os.path.join("memory", folder, "memory.stat")] = memory_stat(stat[0])
    return "12:pids:/\n4:memory:%s\n1:name=systemd:/\n0::/\n" % path, files


# memory.stat of a v2 cgroup: `anon` bytes of processes' memory and `cache`
# bytes of page cache, `inactive` of which the kernel may reclaim at once.
def v2_stat(anon, cache, inactive):
    return {"anon": anon, "file": cache, "active_anon": anon, "inactive_anon": 0, "active_file": cache - inactive,
            "inactive_file": inactive, "unevictable": 0}


CASES = [
    # name, cores, MemAvailable GiB (None: no meminfo), (proc cgroup, files), jobs, figure taken
    ("no limit anywhere (v2 max)", 8, 16.0, v2("/", {"": ("max", 1 * GIB)}), 8, "MemAvailable"),
    ("a 4 GiB container on a 32 GiB host", 8, 30.0, v2("/", {"": ("%d" % (4 * GIB), GIB // 2)}), 3,
     "cgroup v2 memory.max less memory.current"),
    ("a limit on the cgroup above", 8, 30.0,
     v2("/user.slice/test", {"user.slice/test": ("max", GIB), "user.slice": ("%d" % (2 * GIB), GIB // 4)}), 1,
     "cgroup v2 memory.max less memory.current"),
    ("the cgroup's limit above MemAvailable", 8, 2.5, v2("/", {"": ("%d" % (16 * GIB), GIB)}), 2, "MemAvailable"),
    ("a v1 limit", 8, 30.0, v1("/docker/abc", {"docker/abc": ("%d" % (5 * GIB), GIB)}), 4,
     "cgroup v1 memory.limit_in_bytes less memory.usage_in_bytes"),
    ("v1 without a limit", 8, 6.0, v1("/docker/abc", {"docker/abc": (V1_UNLIMITED, GIB), "": (V1_UNLIMITED, GIB)}),
     6, "MemAvailable"),
    ("a container that does not see its host's cgroup path", 8, 30.0,
     v2("/system.slice/docker-abc.scope", {"": ("%d" % (6 * GIB), GIB)}), 5,
     "cgroup v2 memory.max less memory.current"),
    ("the limit used up: still one", 8, 30.0, v2("/", {"": ("%d" % GIB, 2 * GIB)}), 1,
     "cgroup v2 memory.max less memory.current"),
    ("one core: four", 1, 30.0, v2("/", {"": ("max", 0)}), 4, "MemAvailable"),
    ("neither figure known: by the cores alone", 2, None, ("", {}), 8, "memory unknown"),
    # An 8 GiB container after a build: its usage is mostly page cache.
    ("a cgroup full of inactive file cache", 8, 30.0,
     v2("/", {"": ("%d" % (8 * GIB), 7.9 * GIB, v2_stat(0.5 * GIB, 7.4 * GIB, 7.4 * GIB))}), 7,
     "cgroup v2 memory.max less memory.current less inactive_file"),
    ("a cgroup full of anonymous memory", 8, 30.0,
     v2("/", {"": ("%d" % (8 * GIB), 7.9 * GIB, v2_stat(7.5 * GIB, 0.4 * GIB, 0.1 * GIB))}), 1,
     "cgroup v2 memory.max less memory.current less inactive_file"),
    ("file cache that is in use is not reclaimable", 8, 30.0,
     v2("/", {"": ("%d" % (8 * GIB), 7.9 * GIB, v2_stat(0.5 * GIB, 7.4 * GIB, 0))}), 1,
     "cgroup v2 memory.max less memory.current less inactive_file"),
    ("inactive file cache on the cgroup above", 8, 30.0,
     v2("/user.slice/test", {"user.slice/test": ("max", GIB, v2_stat(0.5 * GIB, 0.5 * GIB, 0.5 * GIB)),
                             "user.slice": ("%d" % (6 * GIB), 5.5 * GIB, v2_stat(GIB, 4.5 * GIB, 4 * GIB))}), 4,
     "cgroup v2 memory.max less memory.current less inactive_file"),
    ("the cgroup above holds the anonymous memory", 8, 30.0,
     v2("/user.slice/test", {"user.slice/test": ("%d" % (6 * GIB), 2.5 * GIB, v2_stat(0.5 * GIB, 2 * GIB, 2 * GIB)),
                             "user.slice": ("%d" % (8 * GIB), 7.9 * GIB, v2_stat(5.4 * GIB, 2.5 * GIB, 2.5 * GIB))}), 2,
     "cgroup v2 memory.max less memory.current less inactive_file"),
    ("a stat read after the usage fell: no more than the limit", 8, 30.0,
     v2("/", {"": ("%d" % (3 * GIB), 0.5 * GIB, v2_stat(0, GIB, GIB))}), 3,
     "cgroup v2 memory.max less memory.current less inactive_file"),
    # v1's inactive_file counts the cgroup's own pages, total_inactive_file
    # those of the cgroups below it too, as memory.usage_in_bytes does.
    ("v1's inactive file cache of the cgroups below", 8, 30.0,
     v1("/docker/abc", {"docker/abc": ("%d" % (6 * GIB), 5.5 * GIB,
                                       {"cache": 4 * GIB, "inactive_file": 0, "total_cache": 4 * GIB,
                                        "total_inactive_file": 4 * GIB})}), 4,
     "cgroup v1 memory.limit_in_bytes less memory.usage_in_bytes less total_inactive_file"),
]


class E2eJobsTest(unittest.TestCase):
    def test_jobs_from_the_smaller_memory_figure(self):
        for name, cores, available, (proc, files), jobs, taken in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                machine = Machine(folder, None if available is None else meminfo(available), proc, files)
                args = [SCRIPT, "--cores", str(cores)] + machine.args()
                number = subprocess.run(args, capture_output=True, text=True, check=True).stdout
                self.assertEqual(number, "%d\n" % jobs)
                line = subprocess.run(args + ["--explain"], capture_output=True, text=True, check=True).stdout
                self.assertTrue(line.startswith("end-to-end tests: %d at once (%d cores" % (jobs, cores)), line)
                self.assertIn(taken, line)

    def test_make_prints_the_number_and_the_figure_taken(self):
        proc, files = v2("/", {"": ("%d" % (4 * GIB), GIB // 2)})
        with tempfile.TemporaryDirectory() as folder:
            machine = Machine(folder, meminfo(30.0), proc, files)
            env = dict(os.environ)
            env.pop("E2E_JOBS", None)
            env.pop("MAKEFLAGS", None)
            out = subprocess.run(["make", "-s", "--no-print-directory", "-C", SOURCE, "e2e-jobs", "JOBS=8",
                                  "MEMINFO=" + machine.meminfo, "CGROUP_ROOT=" + machine.root,
                                  "PROC_CGROUP=" + machine.proc_cgroup],
                                 capture_output=True, text=True, env=env, check=True).stdout
            self.assertEqual(out, "end-to-end tests: 3 at once (8 cores, at most four a core and eight in all, one "
                                  "per GiB of 3.5 GiB available: cgroup v2 memory.max less memory.current "
                                  "(MemAvailable 30.0 GiB))\n")

    def test_make_takes_the_number_after_set_up(self):
        """make runs set-up and then the tests' step on a machine whose PATH
        has no python3 until set-up has put one there, as a fresh Debian
        whose packages set-up installs: a copy of the Makefile and of
        scripts/e2e-jobs beside a set-up and a ctest that only say what they
        were asked."""
        proc, files = v2("/", {"": ("%d" % (4 * GIB), GIB // 2)})
        cases = [
            # name, make's further arguments, jobs
            ("the number from the memory figure", [], 3),
            ("E2E_JOBS given", ["E2E_JOBS=2"], 2),
        ]
        for name, extra, jobs in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                machine = Machine(os.path.join(folder, "machine"), meminfo(30.0), proc, files)
                tree, path = os.path.join(folder, "tree"), os.path.join(folder, "bin")
                os.makedirs(os.path.join(tree, "scripts"))
                os.makedirs(os.path.join(tree, "build", "ci"))
                os.makedirs(path)
                shutil.copy(os.path.join(SOURCE, "Makefile"), tree)
                shutil.copy(SCRIPT, os.path.join(tree, "scripts"))
                for program in os.listdir("/usr/bin"):
                    if not program.startswith("python"):
                        os.symlink(os.path.join("/usr/bin", program), os.path.join(path, program))
                log = os.path.join(folder, "ctest.log")
                scripts = {
                    os.path.join(tree, "scripts", "setup"): 'ln -s "%s" "%s"\necho set-up done\n' % (
                        sys.executable, os.path.join(path, "python3")),
                    os.path.join(folder, "ctest"): 'echo "$*" >> "%s"\n' % log,
                }
                for script, text in scripts.items():
                    with open(script, "w") as f:
                        f.write("#!/bin/sh\n" + text)
                    os.chmod(script, 0o755)
                env = {"PATH": path, "HOME": folder}
                run = subprocess.run(["/usr/bin/make", "-s", "--no-print-directory", "-C", tree, "setup",
                                      "run-ci-tests", "JOBS=8", "CTEST=" + os.path.join(folder, "ctest"),
                                      "MEMINFO=" + machine.meminfo, "CGROUP_ROOT=" + machine.root,
                                      "PROC_CGROUP=" + machine.proc_cgroup] + extra,
                                     capture_output=True, text=True, env=env)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stdout.splitlines(), [
                    "set-up done",
                    "end-to-end tests: %d at once (8 cores, at most four a core and eight in all, one per GiB of "
                    "3.5 GiB available: cgroup v2 memory.max less memory.current (MemAvailable 30.0 GiB))" % jobs])
                with open(log) as f:
                    self.assertEqual(f.read().splitlines(), ["-j %d -L e2e" % jobs, "-j 8 -LE e2e"])


if __name__ == "__main__":
    unittest.main()
