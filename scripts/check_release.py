#!/usr/bin/env python3
"""Reads back what scripts/release.sh wrote and fails on anything a user or a package manager
would trip over: SHA256SUMS that do not match the exes, an exe of the wrong architecture, one
that imports more than Windows' own DLLs or shows another version in Explorer's Properties, and
winget or Scoop manifests that do not parse, that their official schemas (scripts/schemas/)
reject, whose version, addresses, hashes or release date are not those of the files, or that the
package managers' reviews would send back (a Scoop manifest that cannot update itself, or that
Scoop's formatter would rewrite).

Usage: check_release.py OUT VERSION OWNER/NAME RELEASE_DATE
"""

import hashlib
import json
import re
import struct
import subprocess
import sys
from pathlib import Path

import jsonschema
import yaml

ROOT = Path(__file__).resolve().parent.parent
# Architecture names of winget, Scoop and the file names; the PE machine and the MinGW triple.
ARCHITECTURES = {
    "x64": {"scoop": "64bit", "machine": 0x8664, "triple": "x86_64-w64-mingw32"},
    "x86": {"scoop": "32bit", "machine": 0x014C, "triple": "i686-w64-mingw32"},
}
PACKAGE = "Glimvane.Glimvane"
LOCALE_FIELDS = ("Publisher", "PackageName", "License", "ShortDescription")
SCHEMAS = ROOT / "scripts/schemas"
WINGET_SCHEMAS = {
    "version": "manifest.version.{}.json",
    "installer": "manifest.installer.{}.json",
    "defaultLocale": "manifest.defaultLocale.{}.json",
}


class WingetYaml(yaml.SafeLoader):
    """YAML as winget reads it: a date such as ReleaseDate stays text, as its schema wants."""


WingetYaml.yaml_implicit_resolvers = {
    first: [(tag, regexp) for tag, regexp in resolvers if tag != "tag:yaml.org,2002:timestamp"]
    for first, resolvers in yaml.SafeLoader.yaml_implicit_resolvers.items()
}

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


def follows_schema(data, schema_path, name):
    """Whether the data passes the official schema, formats (dates, patterns) included."""
    try:
        schema = json.loads(schema_path.read_text())
    except OSError:
        return expect(False, f"no schema {schema_path.relative_to(ROOT)} to check {name} with")
    validator = jsonschema.Draft7Validator(schema, format_checker=jsonschema.FormatChecker())
    errors = sorted(validator.iter_errors(data), key=lambda error: list(error.absolute_path))
    for error in errors:
        where = "/".join(str(part) for part in error.absolute_path) or "the top"
        problems.append(f"{name} breaks its schema at {where}: {error.message}")
    return not errors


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


def check_winget(out, version, files, downloads, release_date):
    folder = out / "winget"
    kinds = {"version": "", "installer": ".installer", "defaultLocale": ".locale.en-US"}
    manifests = {}
    for kind, suffix in kinds.items():
        path = folder / f"{PACKAGE}{suffix}.yaml"
        data = manifests[kind] = parsed(path, lambda text: yaml.load(text, WingetYaml))
        schemas = SCHEMAS / f"winget-{data.get('ManifestVersion')}"
        follows_schema(data, schemas / WINGET_SCHEMAS[kind].format(data.get("ManifestVersion")), path.name)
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
    expect(
        installer.get("ReleaseDate") == release_date,
        f"winget's release date is {installer.get('ReleaseDate')}, not the commit's {release_date}",
    )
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


def check_scoop(out, version, files, downloads, repository):
    path = out / "glimvane.json"
    data = parsed(path, json.loads)
    follows_schema(data, SCHEMAS / "scoop/schema.json", path.name)
    # Scoop's bucket lint formats every manifest and fails one that its formatter changes.
    if data:
        expect(
            path.read_text() == json.dumps(data, indent=4, ensure_ascii=False) + "\n",
            f"{path.name} is not laid out as Scoop's formatter writes it (4 spaces, arrays over lines)",
        )
    expect(data.get("version") == version, f"Scoop's manifest is not of version {version}")
    checkver = data.get("checkver", {})
    expect(
        isinstance(checkver, dict) and checkver.get("github") == f"https://github.com/{repository}",
        f"Scoop's manifest does not look for new versions among {repository}'s releases",
    )
    autoupdate = data.get("autoupdate", {})
    expect(
        autoupdate.get("hash", {}).get("url") == "$baseurl/SHA256SUMS",
        "Scoop's autoupdate does not take the hashes from the release's SHA256SUMS",
    )
    for arch, exe in files.items():
        scoop_arch = ARCHITECTURES[arch]["scoop"]
        entry = data.get("architecture", {}).get(scoop_arch, {})
        url = entry.get("url", "").split("#", 1)[0]
        expect(url == f"{downloads}/{exe.name}", f"Scoop's {arch} address is {url}")
        expect(entry.get("hash") == sha256(exe), f"Scoop's {arch} hash is not {exe.name}'s")
        # The next version's address, as Scoop's autoupdate writes it: this one's, made anew.
        template = autoupdate.get("architecture", {}).get(scoop_arch, {}).get("url", "")
        expect(
            "$version" in template and template.replace("$version", version) == entry.get("url"),
            f"Scoop's autoupdate address for {arch} is not this version's, made from $version",
        )


def main():
    out, version, repository, release_date = Path(sys.argv[1]), *sys.argv[2:5]
    downloads = f"https://github.com/{repository}/releases/download/v{version}"
    files = {arch: out / f"glimvane-{version}-{arch}.exe" for arch in ARCHITECTURES}
    missing = [exe.name for exe in files.values() if not exe.is_file()]
    if missing:
        sys.exit(f"release check: missing {missing}")
    check_exes(out, version, files)
    check_sums(out, files)
    check_winget(out, version, files, downloads, release_date)
    check_scoop(out, version, files, downloads, repository)
    for problem in problems:
        print(f"release check: {problem}", file=sys.stderr)
    if problems:
        sys.exit(1)
    print(
        f"release check: both exes are Windows programs of version {version} that import only "
        "system DLLs; SHA256SUMS, the winget and the Scoop manifests match them and their schemas"
    )


if __name__ == "__main__":
    main()
