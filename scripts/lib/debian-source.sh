# debian_source PACKAGE: fetches and unpacks Debian's source package into build/deps/src
# and prints the unpacked folder. The source entries come from the machine's own apt
# sources (binary entries turned into source entries), in a private list, so that the
# system's configuration is not touched.
# shellcheck shell=bash

_debian_source_list() {
  local dir="$TAMRIX_DEPS/apt"
  local list="$dir/sources.sources"
  if [ ! -f "$list" ]; then
    mkdir -p "$dir"
    local found=
    : >"$list.new"
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      sed -e 's/^Types:.*/Types: deb-src/' "$f" >>"$list.new"
      printf '\n' >>"$list.new"
      found=1
    done
    if [ -f /etc/apt/sources.list ]; then
      sed -n -e 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$dir/sources.list"
      [ -s "$dir/sources.list" ] && found=1
    fi
    [ -n "$found" ] || die "no apt sources found on this machine"
    mv "$list.new" "$list"
    touch "$dir/sources.list"
  fi
  printf '%s\n' "$dir"
}

debian_source() {
  local pkg=$1
  local srcroot="$TAMRIX_DEPS/src"
  mkdir -p "$srcroot"
  local existing
  existing=$(find "$srcroot" -maxdepth 1 -type d -name "$pkg-*" | head -n 1)
  if [ -n "$existing" ]; then
    printf '%s\n' "$existing"
    return 0
  fi
  local dir
  dir=$(_debian_source_list)
  # The private list replaces the system's lists for these calls only.
  local opts=(-o "Dir::Etc::sourcelist=$dir/sources.list" -o "Dir::Etc::sourceparts=$dir"
              -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache" -o "APT::Sandbox::User=root")
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
  if [ ! -f "$dir/updated" ]; then
    as_root apt-get "${opts[@]}" update -qq >/dev/null 2>"$dir/update.err" || { cat "$dir/update.err" >&2; die "apt-get update of the source lists failed"; }
    touch "$dir/updated"
  fi
  (cd "$srcroot" && apt-get "${opts[@]}" source --download-only -qq "$pkg" >/dev/null) || die "cannot download the source of $pkg"
  local dsc
  dsc=$(ls "$srcroot"/"${pkg}"_*.dsc | head -n 1)
  (cd "$srcroot" && dpkg-source --no-check -x "$dsc" >/dev/null) || die "cannot unpack $dsc"
  find "$srcroot" -maxdepth 1 -type d -name "$pkg-*" | head -n 1
}
