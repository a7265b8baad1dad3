#!/usr/bin/python3
"""Fails when something the build or the tests use comes from a Debian package that
scripts/setup.sh does not install (directly or as a dependency of one it installs).

A machine where the program was built before hides such a gap: the package is simply there.
So the check asks dpkg where each thing the build found came from:
  - every package config directory CMake found (the *_DIR entries of CMakeCache.txt),
  - every pkg-config module and the library it resolved to,
  - the compiler, the build tool, cmake and pkg-config,
  - the shared libraries the program loads (ldd) and Qt's Russian translations it loads,
  - the tools and Python modules the tests call.

usage: check_packages.py --build BUILD_DIR --source SOURCE_DIR [--without PACKAGE ...]
--without drops packages from setup.sh's list, to show that the check notices a gap.
"""
import argparse
import ast
import os
import re
import shutil
import subprocess
import sys

PYTHON = "/usr/bin/python3"

# Executables that the test scripts and CTest call by name, beside those found in the sources.
TEST_TOOLS = ["cmake", "desktop-file-validate", "appstreamcli", "unrtf", "clang-format", "git"]


def setup_packages(setup_path):
    text = open(setup_path, encoding="utf-8").read()
    match = re.search(r"^packages=\((.*?)^\)", text, re.S | re.M)
    if not match:
        sys.exit(f"no packages=( ... ) list in {setup_path}")
    body = "\n".join(line.split("#", 1)[0] for line in match.group(1).splitlines())
    return set(body.split())


def installed_packages():
    """name -> (provides, dependency groups, essential or required)"""
    out = subprocess.run(
        ["dpkg-query", "-W", "-f",
         "${db:Status-Abbrev}\t${Package}\t${Provides}\t${Pre-Depends}, ${Depends}\t${Essential}\t${Priority}\n"],
        capture_output=True, text=True, check=True).stdout
    packages = {}
    for line in out.splitlines():
        status, name, provides, depends, essential, priority = line.split("\t")
        if not status.startswith("ii"):
            continue
        groups = []
        for group in depends.split(","):
            alternatives = [bare_name(a) for a in group.split("|") if bare_name(a)]
            if alternatives:
                groups.append(alternatives)
        provided = [bare_name(p) for p in provides.split(",") if bare_name(p)]
        packages[name] = (provided, groups, essential == "yes" or priority == "required")
    return packages


def bare_name(relation):
    # "libc6 (>= 2.34)" / "python3:any" / "foo:amd64" -> the package name alone
    relation = relation.strip().split(" ", 1)[0].split("(", 1)[0]
    return relation.split(":", 1)[0]


def closure(roots, packages):
    providers = {}
    for name, (provided, _, _) in packages.items():
        for p in provided:
            providers.setdefault(p, set()).add(name)
    seen = set()
    todo = [r for r in roots] + [n for n, (_, _, base) in packages.items() if base]
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        for target in {name} | providers.get(name, set()):
            if target not in packages:
                continue
            seen.add(target)
            for group in packages[target][1]:
                for alternative in group:
                    for real in {alternative} | providers.get(alternative, set()):
                        if real in packages and real not in seen:
                            todo.append(real)
    return seen


def spellings(path):
    """The ways dpkg may have recorded path: as given, its symlink target, and merged-/usr forms."""
    candidates = [path, os.path.realpath(path)]
    for p in list(candidates):
        if p.startswith("/usr/"):
            candidates.append(p[4:])
        elif p.startswith(("/lib", "/bin", "/sbin")):
            candidates.append("/usr" + p)
    return candidates


def owners(paths):
    """path -> packages that installed it (None when no package did), asked of dpkg in one call."""
    wanted = {p: spellings(p) for p in paths}
    every = sorted({c for candidates in wanted.values() for c in candidates})
    result = subprocess.run(["dpkg-query", "-S"] + every, capture_output=True, text=True)
    known = {}
    for line in result.stdout.splitlines():
        names, _, owned = line.rpartition(": ")
        if names and "diversion" not in names:
            known.setdefault(owned, [bare_name(n) for n in names.split(",")])
    return {p: next((known[c] for c in candidates if c in known), None) for p, candidates in wanted.items()}


def cache_entries(build):
    entries = {}
    for line in open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8", errors="replace"):
        match = re.match(r"^([A-Za-z0-9_.+-]+):([A-Z]+)=(.*)$", line.rstrip("\n"))
        if match:
            entries[match.group(1)] = (match.group(2), match.group(3))
    return entries


def uses(build, source):
    """(what, path) pairs: a path that a package must provide, and why it is needed."""
    entries = cache_entries(build)
    found = []
    for name, (kind, value) in entries.items():
        if name.endswith("_DIR") and kind == "PATH" and os.path.isdir(value):
            # A package config directory holds NameConfig.cmake or name-config.cmake; include
            # directories that merely end in _DIR are covered by the libraries beside them.
            configs = sorted(f for f in os.listdir(value) if f.endswith(("Config.cmake", "-config.cmake")))
            if configs:
                found.append((f"{name}={value}", os.path.join(value, configs[0])))
        elif name.startswith("pkgcfg_lib_") and kind == "FILEPATH" and os.path.exists(value):
            found.append((name, value))
        elif name in ("CMAKE_CXX_COMPILER", "CMAKE_MAKE_PROGRAM", "CMAKE_COMMAND", "PKG_CONFIG_EXECUTABLE") \
                and os.path.exists(value):
            found.append((name, value))
    modules = sorted(v for n, (k, v) in entries.items() if n.endswith("_MODULE_NAME") and v)
    for module in modules:
        pcdir = subprocess.run(["pkg-config", "--variable=pcfiledir", module], capture_output=True, text=True)
        if pcdir.returncode == 0:
            found.append((f"pkg-config module {module}", os.path.join(pcdir.stdout.strip(), module + ".pc")))

    for program in (os.path.join(build, "src", "diskarium"), os.path.join(build, "src", "diskarium-gateway")):
        if os.path.exists(program):
            ldd = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
            for lib in re.findall(r"=> (/\S+)", ldd):
                found.append((f"library of {os.path.basename(program)} {os.path.basename(lib)}", lib))

    # Files the program loads at run time: Qt's Russian texts.
    translations = subprocess.run(["/usr/lib/qt6/bin/qtpaths6", "--query", "QT_INSTALL_TRANSLATIONS"],
                                  capture_output=True, text=True).stdout.strip() or "/usr/share/qt6/translations"
    qm = os.path.join(translations, "qtbase_ru.qm")
    found.append(("Qt's Russian translations", qm if os.path.exists(qm) else f"(not found: {qm})"))

    tools = set(TEST_TOOLS)
    modules = set()
    tests = os.path.join(source, "tests")
    for name in sorted(os.listdir(tests)):
        path = os.path.join(tests, name)
        if name.endswith(".cpp"):
            text = open(path, encoding="utf-8").read()
            tools.update(re.findall(r'findExecutable\(QStringLiteral\("([^"]+)"\)\)', text))
        elif name.endswith(".py") and name != os.path.basename(__file__):
            for node in ast.walk(ast.parse(open(path, encoding="utf-8").read())):
                if isinstance(node, ast.Import):
                    modules.update(a.name.split(".")[0] for a in node.names)
                elif isinstance(node, ast.ImportFrom) and node.module and node.level == 0:
                    modules.add(node.module.split(".")[0])
    found.append(("the tests' Python", PYTHON))
    for tool in sorted(tools):
        path = shutil.which(tool, path="/usr/local/bin:/usr/bin:/bin")
        found.append((f"tool {tool}", path or f"(not found: {tool})"))
    for module in sorted(modules):
        where = subprocess.run([PYTHON, "-c", f"import {module}; print(getattr({module}, '__file__', '') or '')"],
                               capture_output=True, text=True)
        if where.returncode != 0:
            found.append((f"Python module {module}", f"(not importable: {module})"))
        elif where.stdout.strip():
            # Built-in modules have no file and come with the interpreter itself.
            found.append((f"Python module {module}", where.stdout.strip()))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--without", action="append", default=[])
    args = parser.parse_args()

    listed = setup_packages(os.path.join(args.source, "scripts", "setup.sh")) - set(args.without)
    packages = installed_packages()
    not_installed = sorted(p for p in listed if p not in packages)
    covered = closure(listed, packages)

    problems = []
    if not_installed:
        problems.append(f"listed in scripts/setup.sh but not installed here: {' '.join(not_installed)}")
    missing = {}
    used = uses(args.build, args.source)
    owned = owners([path for _, path in used if not path.startswith("(not ")])
    for what, path in used:
        if path.startswith("(not "):
            problems.append(f"{what}: {path[1:-1]}")
        elif owned[path] is None:
            problems.append(f"{what}: {path} belongs to no Debian package (installed by hand?)")
        elif not any(o in covered for o in owned[path]):
            missing.setdefault(owned[path][0], []).append(f"{what} ({path})")

    for package, whats in sorted(missing.items()):
        problems.append(f"missing from scripts/setup.sh: {package}, needed for " + "; ".join(whats[:3]))
    if problems:
        print("\n".join(problems))
        return 1
    print(f"scripts/setup.sh covers everything the build and the tests use ({len(listed)} packages listed)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
