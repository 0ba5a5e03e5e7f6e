#!/usr/bin/env bash
# Builds the Debian package and checks it: lintian, the desktop entry, the
# AppStream data, the bash completion; then installs it with apt into a fresh
# Debian 12 root (debootstrap, cached in ~/.cache/tavrino-debootstrap), runs
# both programs there, purges it and checks that only the user's files remain.
# Skips with a notice when the package tools are missing or not run as root.
# TAVRINO_DEB=path skips the build and checks that package.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for t in debootstrap lintian desktop-file-validate appstreamcli rsvg-convert dpkg-shlibdeps cpack Xvfb xwininfo; do
  command -v "$t" >/dev/null || missing+=("$t")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "NOTICE: package test skipped, missing: ${missing[*]} (scripts/deps-package.sh installs them)"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "NOTICE: package test skipped: debootstrap and chroot need root"
  exit 0
fi

deb=${TAVRINO_DEB:-$(scripts/package.sh | tail -n 1)}
version=$(dpkg-deb -f "$deb" Version)
echo "== $deb"
echo "size: $(stat -c %s "$deb") bytes, installed $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"

echo "== static checks"
desktop-file-validate packaging/tavrino.desktop
appstreamcli validate --no-net packaging/tavrino.metainfo.xml
lintian --fail-on error --tag-display-limit 0 "$deb" || { echo "FAIL: lintian errors"; exit 1; }
changelog_version=$(sed -n '1s/^tavrino (\([^)]*\)).*/\1/p' packaging/debian/changelog)
[ "$changelog_version" = "$version" ] || { echo "FAIL: changelog says $changelog_version, package $version"; exit 1; }
for page in tavrino tavrino-cli; do
  grep -q "\"Tavrino $version\"" "packaging/man/$page.1" || { echo "FAIL: $page.1 does not name version $version"; exit 1; }
done
tests/package/completion_test.sh packaging/bash-completion/tavrino-cli build-package

echo "== install into a fresh Debian 12 root"
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tavrino-debootstrap
pristine=$cache/bookworm-minbase.tar
mirror=${TAVRINO_DEBIAN_MIRROR:-http://deb.debian.org/debian}
if [ ! -f "$pristine" ]; then
  mkdir -p "$cache"
  rm -rf "$cache/root.tmp"
  debootstrap --variant=minbase bookworm "$cache/root.tmp" "$mirror" >"$cache/debootstrap.log"
  # man-db to answer "man -w"; a user to run the programs as.
  chroot "$cache/root.tmp" sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends man-db >/dev/null && apt-get clean && useradd -m tester'
  tar -C "$cache/root.tmp" -cf "$pristine.part" .
  mv "$pristine.part" "$pristine"
  rm -rf "$cache/root.tmp"
fi

root=$(mktemp -d /var/tmp/tavrino-root.XXXXXX)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  for m in tmp/.X11-unix dev/pts dev proc; do
    mountpoint -q "$root/$m" && umount -l "$root/$m"
  done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
tar -C "$root" -xpf "$pristine"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mkdir -p /tmp/.X11-unix "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"

in_root() { chroot "$root" env -i PATH=/usr/bin:/bin:/usr/sbin:/sbin HOME=/root LANG=C.UTF-8 "$@"; }
as_tester() { chroot --userspec=tester:tester "$root" env -i PATH=/usr/bin:/bin HOME=/home/tester LANG=C.UTF-8 "$@"; }

# Everything but the volatile folders, for the leftover check.
snapshot() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./tmp -o -path ./var/lib -o -path ./var/cache \
     -o -path ./var/log -o -path ./home/tester -o -path ./root -o -path ./etc/ld.so.cache -o -path ./etc/resolv.conf \) -prune \
     -o -print | sort)
}
in_root apt-get update -qq
snapshot >"$root/../$(basename "$root").before"
cp "$deb" "$root/tmp/tavrino.deb"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /tmp/tavrino.deb >/dev/null

got=$(as_tester tavrino-cli --version)
[ "$got" = "tavrino-cli $version" ] || { echo "FAIL: --version gave '$got'"; exit 1; }
as_tester sh -c 'cd && tavrino-cli new t.mvx --rows 4 --cols 6 --model QX-W --points-per-port 100 --lamp RGB --chip WS2811 --lang en'
as_tester sh -c 'cd && tavrino-cli wire t.mvx area --mode 1 --from 0,0 --to 6,4 && tavrino-cli info t.mvx' | tee "$root/tmp/info.txt"
grep -q "grid: 4 rows x 6 columns" "$root/tmp/info.txt" && grep -q "controllers: 1, points: 24" "$root/tmp/info.txt" ||
  { echo "FAIL: info does not show the new project"; exit 1; }
as_tester tavrino-cli wire --help | grep -q "tavrino-cli wire PROJECT.mvx point" || { echo "FAIL: wire --help"; exit 1; }
page=$(as_tester man -w tavrino-cli)
[ "$page" = /usr/share/man/man1/tavrino-cli.1.gz ] || { echo "FAIL: man -w tavrino-cli gave '$page'"; exit 1; }

exec 3< <(Xvfb -displayfd 4 -nolisten tcp -screen 0 1280x1024x24 4>&1 2>/dev/null)
xvfb_pid=$!
read -r -t 30 display <&3 || { echo "FAIL: Xvfb did not start"; exit 1; }
# The editor as a user and as root: each writes its settings to its own
# configuration folder, never beside the program.
for who in tester root; do
  if [ $who = root ]; then home=/root; user=(); else home=/home/tester; user=(--userspec=tester:tester); fi
  # chroot execs the editor, so $! is the editor itself.
  chroot "${user[@]}" "$root" env -i PATH=/usr/bin:/bin HOME=$home LANG=C.UTF-8 DISPLAY=":$display" \
    LIBGL_ALWAYS_SOFTWARE=1 XDG_RUNTIME_DIR=/tmp tavrino >"$root/tmp/editor-$who.log" 2>&1 &
  editor=$!
  shown=
  for _ in $(seq 120); do
    if xwininfo -display ":$display" -root -tree 2>/dev/null | grep -q '"Tavrino"'; then shown=1; break; fi
    kill -0 $editor 2>/dev/null || break
    sleep 0.5
  done
  kill $editor 2>/dev/null || true
  wait $editor 2>/dev/null || true
  [ -n "$shown" ] || { echo "FAIL: the editor's main window did not appear ($who)"; cat "$root/tmp/editor-$who.log"; exit 1; }
  [ -f "$root$home/.config/tavrino/config.ini" ] || { echo "FAIL: no $home/.config/tavrino/config.ini"; exit 1; }
  [ ! -e "$root/usr/bin/config.ini" ] || { echo "FAIL: the editor wrote /usr/bin/config.ini ($who)"; exit 1; }
  echo "editor window shown ($who), settings in $home/.config/tavrino"
done

# FFmpeg's libraries are opened at run time, out of sight of the package's
# library scan: a screen capture saved as a video and read back into the
# project needs every one of them from the package's dependencies.
as_tester sh -c "cd && tavrino-cli capture t.mvx --at 0,0 --size 16x16 --seconds 1 --save c.mp4 --display :$display && tavrino-cli video t.mvx c.mp4" ||
  { echo "FAIL: capture and video import in the installed package"; exit 1; }
echo "screen capture saved as a video and imported"

# tavrino-cli reads the user's copy first: a bad language there is named.
sed -i 's/^lang=.*/lang=xx/' "$root/home/tester/.config/tavrino/config.ini"
msg=$(as_tester sh -c 'cd && tavrino-cli new u.mvx --rows 2 --cols 2 --model QX-W --points-per-port 10 --lamp RGB --chip WS2811 2>&1' || true)
case $msg in
  *'"/home/tester/.config/tavrino/config.ini": [language] lang is "xx"'*) ;;
  *) echo "FAIL: tavrino-cli did not read the user's config.ini: $msg"; exit 1 ;;
esac

in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq --autoremove tavrino >/dev/null
snapshot >"$root/../$(basename "$root").after"
left=$(comm -13 "$root/../$(basename "$root").before" "$root/../$(basename "$root").after")
rm -f "$root/../$(basename "$root")".{before,after}
if [ -n "$left" ]; then echo "FAIL: left behind after purge:"; echo "$left"; exit 1; fi
if find "$root" -mindepth 1 -xdev -iname '*tavrino*' -not -path "$root/home/*" -not -path "$root/root/*" -not -path "$root/tmp/*" \
   -not -path "$root/var/lib/dpkg/*" -not -path "$root/var/log/*" -not -path "$root/var/cache/*" | grep .; then
  echo "FAIL: files named tavrino remain after purge"; exit 1
fi
echo "package test passed: $deb"
