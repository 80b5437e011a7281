#!/usr/bin/env bash
# Makes a release of Glimvane in build/release/ (or the folder given):
#   glimvane-VERSION-x64.exe, glimvane-VERSION-x86.exe  the MinGW-w64 build the tests run, made
#                                   again from a copy of the sources in a folder of its own
#   SHA256SUMS                      their hashes, as sha256sum -c reads them
#   winget/                         winget's manifests of this version: version, installer
#                                   (portable) and default locale, with those hashes
#   glimvane.json                   Scoop's manifest, the same
# Builds are reproducible, so where the test command has built the program (build/bin and
# build-i686/bin), the release must be byte for byte the same: that makes the release the tested
# program, and checks that neither the folder nor the time of a build changes a byte.
#
# Usage: scripts/release.sh [--tag vX.Y.Z] [--tested] [OUT]
#   --tag     fails unless the tag is v followed by the VERSION file's version
#   --tested  fails unless the test command's builds are there to compare with
# The manifests' download addresses name the GitHub repository GITHUB_REPOSITORY (set in GitHub
# Actions), else the one of the remote "origin". Where neither names one, the manifests are still
# written and checked (with a stand-in name) but left out of OUT, and the script says so; a
# tagged release then fails.
set -euo pipefail
source "$(dirname "$0")/env.sh"

fail() {
    echo "release: $*" >&2
    exit 1
}

tag=
tested_required=
out=$GLIMVANE_BUILD/release
while [ $# -gt 0 ]; do
    case $1 in
    --tag) tag=${2:?--tag needs a tag}; shift 2 ;;
    --tested) tested_required=1; shift ;;
    -*) fail "usage: scripts/release.sh [--tag vX.Y.Z] [--tested] [OUT]" ;;
    *) out=$1; shift ;;
    esac
done

version=$(head -n 1 "$GLIMVANE_ROOT/VERSION")
[ -z "$tag" ] || [ "$tag" = "v$version" ] || fail "the tag $tag does not match VERSION ($version)"
grep -q "glimvane-$version-x64\.exe" "$GLIMVANE_ROOT/README.md" ||
    fail "README.md's Install section does not name this version's files (glimvane-$version-x64.exe)"

repository=${GITHUB_REPOSITORY:-}
if [ -z "$repository" ]; then
    origin=$(git -C "$GLIMVANE_ROOT" remote get-url origin 2>/dev/null || true)
    [[ $origin =~ github\.com[:/]([^/]+/[^/]+)$ ]] && repository=${BASH_REMATCH[1]%.git}
fi
named=${repository:+1}
if [ -z "$named" ]; then
    [ -z "$tag" ] || fail "no GitHub repository to name in the manifests: set GITHUB_REPOSITORY=owner/name"
    repository=stand-in/glimvane # only for the check: these manifests are not kept
fi
downloads=https://github.com/$repository/releases/download/v$version
# winget's ReleaseDate: the day of the released commit, the same on every rebuild.
release_date=$(git -C "$GLIMVANE_ROOT" log -1 --format=%cs)

glimvane_install_deps
# The read-back parses the manifests and validates them against the package managers' schemas.
need=()
python3 -c 'import yaml' 2>/dev/null || need+=(python3-yaml)
python3 -c 'import jsonschema' 2>/dev/null || need+=(python3-jsonschema)
glimvane_apt_install "${need[@]}"

# A copy of the sources as a checkout has them (tracked files and new ones, not what git
# ignores), at a path of another length than the repository's.
work=$GLIMVANE_BUILD/release-work
rm -rf "$work" "$out"
mkdir -p "$work/sources" "$out/winget"
(
    cd "$GLIMVANE_ROOT"
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ ! -e "$file" ] || printf '%s\0' "$file"; done |
        tar --null -T - -cf -
) | tar -C "$work/sources" -xf -

declare -A toolchain=([x64]=mingw-w64-x86_64 [x86]=mingw-w64-i686)
declare -A tested=([x64]=$GLIMVANE_BUILD/bin/glimvane.exe [x86]=$GLIMVANE_BUILD-i686/bin/glimvane.exe)
for arch in x64 x86; do
    exe=glimvane-$version-$arch.exe
    cmake -S "$work/sources" -B "$work/$arch" -DCMAKE_BUILD_TYPE=MinSizeRel -DGLIMVANE_TESTS=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$work/sources/cmake/${toolchain[$arch]}.cmake" >/dev/null
    cmake --build "$work/$arch" -j"$(nproc)" --target glimvane >/dev/null
    cp "$work/$arch/bin/glimvane.exe" "$out/$exe"
    if [ -f "${tested[$arch]}" ]; then
        cmp -s "${tested[$arch]}" "$out/$exe" ||
            fail "$exe differs from the tested ${tested[$arch]}: the build is not reproducible" \
                "(or the tested build is out of date)"
        echo "$exe: byte for byte the tested ${tested[$arch]#"$GLIMVANE_ROOT"/}"
    elif [ -n "$tested_required" ]; then
        fail "no tested build ${tested[$arch]} to compare $exe with"
    fi
done

(cd "$out" && sha256sum "glimvane-$version-x64.exe" "glimvane-$version-x86.exe" >SHA256SUMS)
hash() { sha256sum "$out/glimvane-$version-$1.exe" | cut -d ' ' -f 1; }
hash_upper() { hash "$1" | tr a-f A-F; }

id=Glimvane.Glimvane
manifest_version=1.12.0 # the newest that winget-pkgs takes; scripts/schemas/ has its schemas
header="PackageIdentifier: $id
PackageVersion: $version"
cat >"$out/winget/$id.yaml" <<EOF
# yaml-language-server: \$schema=https://aka.ms/winget-manifest.version.$manifest_version.schema.json
$header
DefaultLocale: en-US
ManifestType: version
ManifestVersion: $manifest_version
EOF
cat >"$out/winget/$id.installer.yaml" <<EOF
# yaml-language-server: \$schema=https://aka.ms/winget-manifest.installer.$manifest_version.schema.json
$header
InstallerType: portable
Commands:
- glimvane
ReleaseDate: $release_date
Installers:
- Architecture: x64
  InstallerUrl: $downloads/glimvane-$version-x64.exe
  InstallerSha256: $(hash_upper x64)
- Architecture: x86
  InstallerUrl: $downloads/glimvane-$version-x86.exe
  InstallerSha256: $(hash_upper x86)
ManifestType: installer
ManifestVersion: $manifest_version
EOF
cat >"$out/winget/$id.locale.en-US.yaml" <<EOF
# yaml-language-server: \$schema=https://aka.ms/winget-manifest.defaultLocale.$manifest_version.schema.json
$header
PackageLocale: en-US
Publisher: Glimvane developers
PackageName: Glimvane
PackageUrl: https://github.com/$repository
License: MIT
LicenseUrl: https://github.com/$repository/blob/v$version/LICENSE
ShortDescription: A small tray utility that changes other programs' windows from the keyboard.
Tags:
- hotkeys
- opacity
- resize
- tray
- window
ManifestType: defaultLocale
ManifestVersion: $manifest_version
EOF
# "#/glimvane.exe" names the download: the program keeps one path from version to version.
# Scoop's update check asks GitHub for the latest release and takes the hashes from its
# SHA256SUMS. Arrays stand over several lines, as Scoop's formatter writes them.
cat >"$out/glimvane.json" <<EOF
{
    "version": "$version",
    "description": "A small tray utility that changes other programs' windows from the keyboard.",
    "homepage": "https://github.com/$repository",
    "license": "MIT",
    "architecture": {
        "64bit": {
            "url": "$downloads/glimvane-$version-x64.exe#/glimvane.exe",
            "hash": "$(hash x64)"
        },
        "32bit": {
            "url": "$downloads/glimvane-$version-x86.exe#/glimvane.exe",
            "hash": "$(hash x86)"
        }
    },
    "shortcuts": [
        [
            "glimvane.exe",
            "Glimvane"
        ]
    ],
    "checkver": {
        "github": "https://github.com/$repository"
    },
    "autoupdate": {
        "architecture": {
            "64bit": {
                "url": "https://github.com/$repository/releases/download/v\$version/glimvane-\$version-x64.exe#/glimvane.exe"
            },
            "32bit": {
                "url": "https://github.com/$repository/releases/download/v\$version/glimvane-\$version-x86.exe#/glimvane.exe"
            }
        },
        "hash": {
            "url": "\$baseurl/SHA256SUMS"
        }
    }
}
EOF

python3 "$GLIMVANE_ROOT/scripts/check_release.py" "$out" "$version" "$repository" "$release_date"
rm -rf "$work"
if [ -z "$named" ]; then
    rm -rf "$out/glimvane.json" "$out/winget"
    echo "release: no GitHub repository is named (GITHUB_REPOSITORY is not set, the remote origin" \
        "is not on GitHub): the manifests, whose addresses name it, were checked and left out"
fi
echo "Release $version in ${out#"$GLIMVANE_ROOT"/}: $(cd "$out" && echo *.exe SHA256SUMS ${named:+glimvane.json winget/*})"
