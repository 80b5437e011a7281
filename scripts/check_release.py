#!/usr/bin/env python3
"""Reads back what scripts/release.sh wrote and fails on anything a user or a package manager
would trip over: SHA256SUMS that do not match the exes, an exe of the wrong architecture, one
that imports more than Windows' own DLLs or shows another version in Explorer's Properties, and
winget or Scoop manifests that do not parse or whose version, addresses or hashes are not those
of the files.

Usage: check_release.py OUT VERSION OWNER/NAME
"""

import hashlib
import json
import re
import struct
import subprocess
import sys
from pathlib import Path

import yaml

ROOT = Path(__file__).resolve().parent.parent
# Architecture names of winget, Scoop and the file names; the PE machine and the MinGW triple.
ARCHITECTURES = {
    "x64": {"scoop": "64bit", "machine": 0x8664, "triple": "x86_64-w64-mingw32"},
    "x86": {"scoop": "32bit", "machine": 0x014C, "triple": "i686-w64-mingw32"},
}
PACKAGE = "Glimvane.Glimvane"
LOCALE_FIELDS = ("Publisher", "PackageName", "License", "ShortDescription")

problems = []


def expect(condition, message):
    if not condition:
        problems.append(message)
    return condition


def parsed(path, parse):
    """The file's data, or {} with the reason it cannot be read."""
    try:
        return parse(path.read_text()) or {}
    except (OSError, ValueError, yaml.YAMLError) as error:
        problems.append(f"{path.name} does not parse: {error}")
        return {}


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def pe_machine(path):
    data = path.read_bytes()
    if data[:2] != b"MZ":
        return None
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    if data[pe : pe + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<H", data, pe + 4)[0]


def imports(path, triple):
    dump = subprocess.run(
        [f"{triple}-objdump", "-p", str(path)], capture_output=True, text=True, check=True
    ).stdout
    return [name.lower() for name in re.findall(r"^\tDLL Name: (\S+)$", dump, re.M)]


def version_resource(path, triple):
    """The version resource as windres decompiles it: the fixed numbers and the strings."""
    rc = subprocess.run(
        [f"{triple}-windres", "-i", str(path), "-O", "rc"], capture_output=True, text=True, check=True
    ).stdout
    fixed = dict(re.findall(r"^ (FILEVERSION|PRODUCTVERSION) ([\d, ]+)$", rc, re.M))
    strings = dict(re.findall(r'^\s*VALUE "(FileVersion|ProductVersion)", "([^"]*)"$', rc, re.M))
    return fixed, strings


def check_exes(out, version, files):
    allowed = {
        line.strip().lower()
        for line in (ROOT / "scripts/system-dlls.txt").read_text().splitlines()
        if line.strip() and not line.startswith("#")
    }
    numbers = ", ".join(version.split(".") + ["0"])
    for arch, exe in files.items():
        facts = ARCHITECTURES[arch]
        if not expect(pe_machine(exe) == facts["machine"], f"{exe.name} is not a {arch} program"):
            continue
        others = sorted(set(imports(exe, facts["triple"])) - allowed)
        expect(not others, f"{exe.name} imports DLLs that are not Windows' own: {others}")
        fixed, strings = version_resource(exe, facts["triple"])
        want_fixed = {"FILEVERSION": numbers, "PRODUCTVERSION": numbers}
        want_strings = {"FileVersion": version, "ProductVersion": version}
        expect(fixed == want_fixed, f"{exe.name}'s version numbers are {fixed}, not {numbers}")
        expect(strings == want_strings, f"{exe.name}'s version texts are {strings}, not {version}")


def check_sums(out, files):
    lines = (out / "SHA256SUMS").read_text().splitlines()
    listed = dict(reversed(line.split("  ", 1)) for line in lines if "  " in line)
    expect(len(lines) == len(files), f"SHA256SUMS has {len(lines)} lines for {len(files)} files")
    for exe in files.values():
        expect(listed.get(exe.name) == sha256(exe), f"SHA256SUMS does not give {exe.name}'s hash")


def check_winget(out, version, files, downloads):
    folder = out / "winget"
    kinds = {"version": "", "installer": ".installer", "defaultLocale": ".locale.en-US"}
    manifests = {}
    for kind, suffix in kinds.items():
        path = folder / f"{PACKAGE}{suffix}.yaml"
        data = manifests[kind] = parsed(path, yaml.safe_load)
        expect(data.get("ManifestType") == kind, f"{path.name} is not a {kind} manifest")
        expect(data.get("PackageIdentifier") == PACKAGE, f"{path.name} names another package")
        # Quoted or not, the version must read as this text, not as a number.
        expect(data.get("PackageVersion") == version, f"{path.name} is not of version {version}")
    versions = {data.get("ManifestVersion") for data in manifests.values()}
    expect(len(versions) == 1 and None not in versions, "the winget manifests' schemas differ")
    expect(
        manifests["version"].get("DefaultLocale") == manifests["defaultLocale"].get("PackageLocale"),
        "winget's default locale has no locale manifest",
    )
    for field in LOCALE_FIELDS:
        expect(manifests["defaultLocale"].get(field), f"winget's locale manifest lacks {field}")

    installer = manifests["installer"]
    entries = {entry.get("Architecture"): entry for entry in installer.get("Installers", [])}
    expect(entries.keys() == files.keys(), f"winget's installers are for {sorted(entries)}")
    for arch, exe in files.items():
        entry = entries.get(arch, {})
        expect(
            entry.get("InstallerType", installer.get("InstallerType")) == "portable",
            f"winget's {arch} installer is not portable",
        )
        url = entry.get("InstallerUrl")
        expect(url == f"{downloads}/{exe.name}", f"winget's {arch} address is {url}")
        expect(
            str(entry.get("InstallerSha256", "")).lower() == sha256(exe),
            f"winget's {arch} hash is not {exe.name}'s",
        )


def check_scoop(out, version, files, downloads):
    data = parsed(out / "glimvane.json", json.loads)
    expect(data.get("version") == version, f"Scoop's manifest is not of version {version}")
    for arch, exe in files.items():
        entry = data.get("architecture", {}).get(ARCHITECTURES[arch]["scoop"], {})
        url = entry.get("url", "").split("#", 1)[0]
        expect(url == f"{downloads}/{exe.name}", f"Scoop's {arch} address is {url}")
        expect(entry.get("hash") == sha256(exe), f"Scoop's {arch} hash is not {exe.name}'s")


def main():
    out, version, repository = Path(sys.argv[1]), sys.argv[2], sys.argv[3]
    downloads = f"https://github.com/{repository}/releases/download/v{version}"
    files = {arch: out / f"glimvane-{version}-{arch}.exe" for arch in ARCHITECTURES}
    missing = [exe.name for exe in files.values() if not exe.is_file()]
    if missing:
        sys.exit(f"release check: missing {missing}")
    check_exes(out, version, files)
    check_sums(out, files)
    check_winget(out, version, files, downloads)
    check_scoop(out, version, files, downloads)
    for problem in problems:
        print(f"release check: {problem}", file=sys.stderr)
    if problems:
        sys.exit(1)
    print(
        f"release check: both exes are Windows programs of version {version} that import only "
        "system DLLs; SHA256SUMS, the winget and the Scoop manifests parse and match them"
    )


if __name__ == "__main__":
    main()
