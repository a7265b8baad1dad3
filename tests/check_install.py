#!/usr/bin/python3
"""Installs the build into a temporary prefix and checks what a Linux desktop expects of it:
the program in bin/, a valid .desktop entry, the icon in the hicolor theme, valid AppStream
metainfo; and that the installed program answers --help, --version and a wrong option without
opening a window (no display is given to it). The movie gateway is installed beside the program,
answers the same options, and needs no graphics libraries (it runs without a desktop).

usage: check_install.py BUILD_DIR
"""
import os
import subprocess
import sys
import tempfile

APP_ID = "org.orbelt.Diskarium"


def run(command, env=None):
    return subprocess.run(command, capture_output=True, text=True, env=env)


def main():
    build = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as prefix:
        result = run(["cmake", "--install", build, "--prefix", prefix])
        if result.returncode != 0:
            print("cmake --install failed:\n" + result.stdout + result.stderr)
            return 1
        expected = {
            "program": f"{prefix}/bin/diskarium",
            "gateway": f"{prefix}/bin/diskarium-gateway",
            "desktop entry": f"{prefix}/share/applications/{APP_ID}.desktop",
            "icon": f"{prefix}/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
            "metainfo": f"{prefix}/share/metainfo/{APP_ID}.metainfo.xml",
        }
        for what, path in expected.items():
            if not os.path.isfile(path):
                failures.append(f"{what} not installed at {path}")
        if failures:
            print("\n".join(failures))
            return 1
        for what in ("program", "gateway"):
            if not os.access(expected[what], os.X_OK):
                failures.append(f"the installed {what} is not executable")

        desktop = open(expected["desktop entry"], encoding="utf-8").read()
        for line in ("Name=", "Name[ru]=", "Comment=", "Comment[ru]=", f"Icon={APP_ID}\n", "Exec=diskarium"):
            if line not in desktop:
                failures.append(f"desktop entry lacks {line.strip()}")
        if not any(c in desktop for c in ("Categories=Office;", "Categories=Utility;")):
            failures.append("desktop entry is in neither Office nor Utility")
        if "<svg" not in open(expected["icon"], encoding="utf-8").read():
            failures.append("the icon is not an SVG")
        if '<release version="3.0.1"' not in open(expected["metainfo"], encoding="utf-8").read():
            failures.append("metainfo has no release 3.0.1")

        for command in (["desktop-file-validate", expected["desktop entry"]],
                        ["appstreamcli", "validate", "--no-net", expected["metainfo"]]):
            result = run(command)
            if result.returncode != 0:
                failures.append(f"{' '.join(command[:2])} failed:\n{result.stdout}{result.stderr}")

        # No display and no platform: a window would make the program abort.
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env["LANG"] = "C.UTF-8"
        cases = {
            "program": ((["--help"], 0, "stdout", "-basepath="),
                        (["--version"], 0, "stdout", "Diskarium 3.0.1"),
                        (["--no-such-option"], 2, "stderr", "«--no-such-option»")),
            "gateway": ((["--help"], 0, "stdout", "--listen"),
                        (["--version"], 0, "stdout", "diskarium-gateway 3.0.1"),
                        (["--listen", "nowhere"], 2, "stderr", "«nowhere»"),
                        (["--no-such-option"], 2, "stderr", "«--no-such-option»")),
        }
        for what, rows in cases.items():
            name = os.path.basename(expected[what])
            for args, code, stream, needle in rows:
                result = run([expected[what]] + args, env=env)
                text = getattr(result, stream)
                if result.returncode != code or needle not in text:
                    failures.append(f"{name} {' '.join(args)}: exit {result.returncode}, stdout {result.stdout!r}, "
                                    f"stderr {result.stderr!r}")
                if code == 2 and (result.stdout or result.stderr.count("\n") != 1):
                    failures.append(f"{name} {args[0]}: the error is not one line on stderr: {result.stderr!r}")
        libraries = run(["ldd", expected["gateway"]]).stdout
        for graphical in ("libQt6Gui", "libQt6Widgets", "libGL"):
            if graphical in libraries:
                failures.append(f"diskarium-gateway loads {graphical}, which a server has no use for")

    if failures:
        print("\n".join(failures))
        return 1
    print("install layout, desktop entry, icon, metainfo, the gateway and both command lines are right")
    return 0


if __name__ == "__main__":
    sys.exit(main())
