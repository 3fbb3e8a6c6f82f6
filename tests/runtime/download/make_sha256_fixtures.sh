#!/bin/sh
# Makes the files of the SHA-256 test in DIR and their digests by the host's sha256sum in
# DIR/sha256sums. The large file is sparse, so it costs no disk space; all are kept across runs.
set -eu
dir=$1
mkdir -p "$dir"
cd "$dir"
[ -f sha256sums ] && exit 0
for size in 0 1 1023 1024 1025 65536 1048583; do
  head -c "$size" /dev/urandom >"size_$size.bin"
done
# Over 4 GiB: holes, then a few bytes at the end, so that a size kept in 32 bits would show.
truncate -s 4294968000 large.bin
printf 'the end of a large sparse file' | dd of=large.bin bs=1 seek=4294967990 conv=notrunc status=none
sha256sum size_*.bin large.bin >sha256sums.new
mv sha256sums.new sha256sums
