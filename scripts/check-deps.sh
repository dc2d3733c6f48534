#!/usr/bin/env bash
# Checks that scripts/deps.sh names every Debian package whose headers,
# libraries or programs finished builds used, and that it brings in what the
# programs and the tests read at run time:
#   scripts/check-deps.sh BUILD_DIR... [--without PACKAGE...]
# A package that only happens to be pulled in by another one is missing on a
# fresh machine. The compilers, cmake, ninja and pkg-config are the ones each
# build was configured with; what the named ones depend on (the C and C++
# libraries' headers, the linker, the start files) counts as theirs, but not
# what they only recommend (the sanitizer and libFuzzer runtimes of clang).
# --without checks the list as if it lacked the packages named, which shows
# what each of them is there for.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: scripts/check-deps.sh BUILD_DIR... [--without PACKAGE...]"
builds=()
while [ $# -gt 0 ] && [ "$1" != --without ]; do
  builds+=("$1")
  shift
done
without=()
if [ $# -gt 0 ]; then
  [ $# -gt 1 ] || { echo "$usage" >&2; exit 2; }
  shift
  without=("$@")
fi
[ ${#builds[@]} -gt 0 ] || { echo "$usage" >&2; exit 2; }
for build in "${builds[@]}"; do
  [ -f "$build/build.ninja" ] && [ -f "$build/CMakeCache.txt" ] || { echo "no ninja build in $build" >&2; exit 2; }
done

named=$(scripts/deps.sh --list | grep -vxF -f <(printf '%s\n' "${without[@]}") | sort -u)

# The packages of paths, from dpkg's lists of the files each package installed.
owners() { grep -Fx -f - /var/lib/dpkg/info/*.list | sed 's|^/var/lib/dpkg/info/\([^:]*\)\(:[a-z0-9]*\)\?\.list:|\1 |' || true; }
# A package is named by its own name or by one it provides (pkgconf provides
# pkg-config).
provided() { dpkg-query -W -f='${Provides}\n' "$1" 2>/dev/null | tr ',' '\n' | sed -E 's/^ *([^ ]+).*/\1/' | grep . || true; }
isNamed() { grep -qx "$1" <<<"$named" || grep -qxF -f <(provided "$1") <<<"$named"; }
# What a missing package is called: also by the names it provides.
callName() { printf '%s' "$1"; provided "$1" | sed 's/^/ or /' | tr -d '\n'; }
# Everything packages depend on, all the way down.
dependencies() {
  [ $# -gt 0 ] || return 0
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
      --no-replaces --no-enhances "$@" 2>/dev/null |
    sed -n 's/^\([a-z0-9][a-z0-9.+-]*\)\(:[a-z0-9]*\)\?$/\1/p' | sort -u
}
# The package of a program: the first that holds a path on the way along its
# links (/usr/bin/c++ leads through the alternatives to g++'s /usr/bin/g++).
packageOf() {
  local path=$1 owner target step
  for step in 1 2 3 4 5 6 7 8; do
    owner=$(owners <<<"$path" | head -n1 | cut -d' ' -f1)
    if [ -n "$owner" ]; then
      echo "$owner"
      return
    fi
    [ -L "$path" ] || return 0
    target=$(readlink "$path")
    case $target in
      /*) path=$target ;;
      *) path=$(dirname "$path")/$target ;;
    esac
  done
}

missing=()
declare -A example=()

# The compilers and build tools each build was configured with. Those of
# named packages bring the toolchain: everything they depend on.
cached() { sed -n "s|^$2:[A-Z]*=||p" "$1/CMakeCache.txt" | head -n1; }
tools=()
for build in "${builds[@]}"; do
  for entry in "CMAKE_C_COMPILER:C compiler" "CMAKE_CXX_COMPILER:C++ compiler" "CMAKE_MAKE_PROGRAM:build program" \
      "CMAKE_COMMAND:cmake" "CMAKE_CTEST_COMMAND:ctest" "PKG_CONFIG_EXECUTABLE:pkg-config"; do
    path=$(cached "$build" "${entry%%:*}")
    [ -n "$path" ] || continue
    if [ ! -x "$path" ]; then
      missing+=("no program $path (the ${entry#*:} of $build)")
      continue
    fi
    package=$(packageOf "$path")
    if [ -z "$package" ]; then
      missing+=("no package has $path (the ${entry#*:} of $build)")
      continue
    fi
    [ -n "${example[$package]:-}" ] || example[$package]="$path, the ${entry#*:} of $build"
    ! isNamed "$package" || tools+=("$package")
  done
done
toolchain=$(dependencies $(printf '%s\n' "${tools[@]}" | sort -u))

# What the compilers' drivers put into the links beside the build's own
# files: start files, the linker, and the runtimes of flags such as
# -fsanitize=fuzzer. Each distinct driver and set of such flags is asked
# once, with -###, which only prints what it would run.
linkedByDrivers() {
  local build=$1 compilers
  compilers=$(printf '%s\n' "$(cached "$build" CMAKE_C_COMPILER)" "$(cached "$build" CMAKE_CXX_COMPILER)" | grep .)
  ninja -C "$build" -t commands 2>/dev/null | grep -v -e ' -c ' | sed -n 's/^: && \([^ ]*\) \(.*\)$/\1 \2/p' |
    while read -r driver arguments; do
      grep -qxF "$driver" <<<"$compilers" || continue
      printf '%s' "$driver"
      tr ' ' '\n' <<<"$arguments" | grep -E '^-(f|m|shared$|static|pie$|no-pie$|nostd|rtlib=|stdlib=)' |
        sort -u | tr '\n' ' ' | sed 's/^/ /'
      echo
    done | sort -u |
    while read -r driver flags; do
      # shellcheck disable=SC2086
      "$driver" $flags /dev/null -o /dev/null -### 2>&1 | tr ' ' '\n' | tr -d "\"'" | grep '^/' || true
    done | sort -u | while IFS= read -r f; do [ ! -f "$f" ] || echo "$f"; done
}

# The files used: every header outside the source and build trees that
# ninja recorded, every library a link command named (for a versioned file
# the linker's unversioned name beside it, which the -dev package holds),
# what the compilers' drivers link, and the programs the tests and the
# scripts run.
root=$PWD
programs=()
for program in Xvfb xauth gio update-mime-database update-desktop-database pdftotext locale-gen strace; do
  if path=$(command -v "$program"); then
    programs+=("$path")
  else
    missing+=("no program $program")
  fi
done
files=$(
  for build in "${builds[@]}"; do
    ninja -C "$build" -t deps 2>/dev/null | sed -n 's/^ \+\(\/.*\)$/\1/p' |
      grep -v -e "^$root/" -e "^$(cd "$build" && pwd)/" || true
    ninja -C "$build" -t commands 2>/dev/null | tr ' ' '\n' | grep -E '^/[^ ]+\.so(\.[0-9.]+)?$' |
      sed -E 's/\.so\.[0-9.]+$/.so/' || true
    linkedByDrivers "$build"
  done
  printf '%s\n' "${programs[@]}"
)
# dpkg knows a file by the path its package put there, so a path it does not
# know is looked up again as the file its symlinks lead to.
paths=$(while IFS= read -r f; do [ ! -e "$f" ] || echo "$f"; done <<<"$files" | sort -u)
found=$(owners <<<"$paths")
unknown=$(comm -23 <(printf '%s\n' "$paths") <(cut -d' ' -f2- <<<"$found" | sort -u))
found+=$'\n'$(while IFS= read -r f; do [ -z "$f" ] || readlink -f "$f"; done <<<"$unknown" | owners)
while read -r package path; do
  [ -n "$package" ] || continue
  [ -n "${example[$package]:-}" ] || example[$package]=$path
done <<<"$found"

for package in "${!example[@]}"; do
  if ! isNamed "$package" && ! grep -qx "$package" <<<"$toolchain"; then
    missing+=("$(callName "$package") (for example ${example[$package]})")
  fi
done

# The files the programs and the tests read at run time, which no header,
# link or program above shows: the certificate bundle libcurl was built to
# check https servers against, the font fontconfig gives the default family
# (the one Qt draws the windows' texts in), and the Qt plugins of the
# offscreen and X11 platforms, the SVG icons and the tests' TLS server.
runtime=()
if command -v curl-config >/dev/null; then
  ca=$(curl-config --ca)
  [ -z "$ca" ] || runtime+=("$ca")
else
  missing+=("no program curl-config")
fi
if command -v fc-match >/dev/null; then
  runtime+=("$(fc-match -f '%{file}' sans-serif)")
else
  missing+=("no program fc-match")
fi
if plugins=$(qtpaths6 --plugin-dir 2>/dev/null); then
  runtime+=("$plugins/platforms/libqoffscreen.so" "$plugins/platforms/libqxcb.so"
    "$plugins/iconengines/libqsvgicon.so" "$plugins/tls/libqopensslbackend.so")
else
  missing+=("no program qtpaths6")
fi
# Such a file comes from a package the list names or one that apt brings in
# with them (their dependencies, not their recommendations, which deps.sh
# leaves out), or from the toolchain.
brought=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $named 2>/dev/null |
  sed -n 's/^\([a-z0-9][a-z0-9.+-]*\)\(:[a-z0-9]*\)\?$/\1/p' | sort -u)
# A file that a package's maintainer scripts make on installing it (the
# certificate bundle) is in no list; its package is the one whose scripts
# name it.
made() { grep -lF -e "$1" -e "$2" /var/lib/dpkg/info/*.postinst /var/lib/dpkg/info/*.postrm 2>/dev/null |
  sed 's|^/var/lib/dpkg/info/\([^:]*\)\(:[a-z0-9]*\)\?\.post[a-z]*$|\1|' | sort -u || true; }
checkedAtRunTime=0
for f in "${runtime[@]}"; do
  if [ ! -e "$f" ]; then
    missing+=("no file $f (read at run time)")
    continue
  fi
  resolved=$(readlink -f "$f")
  packages=$(printf '%s\n%s\n' "$f" "$resolved" | owners | cut -d' ' -f1 | sort -u)
  [ -n "$packages" ] || packages=$(made "$f" "$resolved")
  if [ -z "$packages" ]; then
    missing+=("no package has $f (read at run time)")
    continue
  fi
  checkedAtRunTime=$((checkedAtRunTime + 1))
  if ! grep -qxF -f <(printf '%s\n' "$named" "$brought" "$toolchain") <<<"$packages"; then
    missing+=("$(callName "$(head -n1 <<<"$packages")") (for example $f, read at run time)")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "scripts/deps.sh does not name what the build uses:" >&2
  printf '  %s\n' "${missing[@]}" | sort >&2
  exit 1
fi
echo "scripts/deps.sh names every package the builds in ${builds[*]} used (${#example[@]} packages)" \
  "and brings in the ones of the $checkedAtRunTime files read at run time"
