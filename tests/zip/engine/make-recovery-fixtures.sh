#!/bin/bash
# Builds streamed archives (entries with data descriptors and no sizes in
# their local headers), each cut before its central directory (*-nocd.zip)
# and, separately, right before its end record (*-noend.zip). The tree each
# one holds is in trees/<name>/. Usage: make-recovery-fixtures.sh OUTDIR
set -euo pipefail
out="$1"
stamp="$out/.done-v1"
[ -f "$stamp" ] && exit 0
rm -rf "$out"
mkdir -p "$out/src/docs/sub" "$out/whole" "$out/archives" "$out/trees"
cd "$out/src"
printf 'hello\n' > a.txt
: > empty.txt
seq 1 30000 > docs/numbers.txt
LC_ALL=C awk 'BEGIN { srand(9); for (i = 0; i < 150000; i++) printf "%c", int(rand() * 256) }' \
  > docs/sub/random.bin
# Looks like a descriptor with a signature in the middle of stored data.
printf 'before PK\007\010\000\000\000\000\010\000\000\000\010\000\000\000 after\n' > docs/decoy.txt
find . -exec touch -h -d '2021-03-04 05:06:08' {} +

w="$out/whole"
zip -q -X -r - . | cat > "$w/zip-deflated.zip"
zip -q -X -r -0 - . | cat > "$w/zip-stored.zip"
zip -q -X -r -fz - . | cat > "$w/zip-zip64.zip"
cat docs/numbers.txt | zip -q -X - - | cat > "$w/zip-stdin.zip"
python3 - "$w" <<'PY'
import os, struct, sys, zipfile, zlib

out = sys.argv[1]
files = []
for root, dirs, names in os.walk('.'):
    dirs.sort()
    for n in sorted(names):
        p = os.path.join(root, n)[2:]
        files.append((p, open(p, 'rb').read()))

class Unseekable:
    """A pipe-like sink: zipfile must write data descriptors."""
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()

for method, name in ((zipfile.ZIP_STORED, 'python-stored'), (zipfile.ZIP_DEFLATED, 'python-deflated')):
    with open(os.path.join(out, name + '.zip'), 'wb') as f:
        with zipfile.ZipFile(Unseekable(f), 'w', method) as z:
            for p, data in files:
                info = zipfile.ZipInfo(p, (2021, 3, 4, 5, 6, 8))
                info.compress_type = method
                with z.open(info, 'w') as e:
                    e.write(data)

def streamed(name, deflate, wide):
    """Descriptors without signature, with 8-byte sizes when wide."""
    body, central = b'', b''
    for p, data in files:
        packed = data
        if deflate:
            c = zlib.compressobj(9, zlib.DEFLATED, -15)
            packed = c.compress(data) + c.flush()
        crc = zlib.crc32(data)
        m = 8 if deflate else 0
        extra = struct.pack('<HHQQ', 1, 16, 0, 0) if wide else b''
        off = len(body)
        body += struct.pack('<IHHHHHIIIHH', 0x04034B50, 45 if wide else 20, 8, m, 0x3000,
                            0x5264, 0, 0xFFFFFFFF if wide else 0, 0xFFFFFFFF if wide else 0,
                            len(p), len(extra)) + p.encode() + extra + packed
        body += struct.pack('<IQQ' if wide else '<III', crc, len(packed), len(data))
        central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 20, 20, 8, m, 0x3000, 0x5264,
                               crc, len(packed), len(data), len(p), 0, 0, 0, 0, 0x20, off) + p.encode()
    end = struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, len(files), len(files), len(central),
                      len(body), 0)
    open(os.path.join(out, name + '.zip'), 'wb').write(body + central + end)

streamed('nosig-stored', False, False)
streamed('nosig-deflated', True, False)
streamed('nosig-zip64', True, True)
PY

# The expected trees: the source folder, or the one file read from stdin.
# (The end records zip writes with -fz on a pipe point to the wrong place, so
# the central directory is found by its size, right before the end records.)
for a in "$w"/*.zip; do
  name=$(basename "$a" .zip)
  if [ "$name" = zip-stdin ]; then
    mkdir -p "$out/trees/$name" && cp -p docs/numbers.txt "$out/trees/$name/-"
  else
    cp -rp . "$out/trees/$name"
  fi
  python3 - "$a" "$out/archives/$name" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
end = data.rfind(b'PK\x05\x06')
size = struct.unpack_from('<I', data, end + 12)[0]
end64 = data.rfind(b'PK\x06\x06')
if end64 >= 0:
    end, size = end64, struct.unpack_from('<Q', data, end64 + 40)[0]
open(sys.argv[2] + '-nocd.zip', 'wb').write(data[:end - size])
open(sys.argv[2] + '-noend.zip', 'wb').write(data[:end])
PY
done
touch "$stamp"
