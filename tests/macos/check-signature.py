#!/usr/bin/env python3
"""Checks the ad hoc code signature of each arm64 slice of Mach-O files:
every page hash of its code directory against the page of the file, and
that the signature covers the whole file before it. macOS on arm64 runs
no code without a valid one, and any edit after the link (strip, lipo's
alignment, an install step) can break it; x86_64 slices need none, but
one they have must hold too.
usage: check-signature.py <file>... (status 1 if any fails)

The formats, as the loader reads them: a fat file is a big-endian header
(magic 0xcafebabe, count) and per slice (cputype, subtype, offset, size,
align); a 64-bit slice starts with its header (magic 0xfeedfacf, cputype,
subtype, filetype, ncmds, sizeofcmds, flags, reserved) and its load
commands (cmd, cmdsize, ...). LC_CODE_SIGNATURE (0x1d) gives the
signature's offset and size in the slice. The signature is a big-endian
super blob (magic 0xfade0cc0, length, count, then per blob type and
offset); the code directory (magic 0xfade0c02) holds the hash of each
page of the slice up to its code limit.
"""
import hashlib
import struct
import sys

CPU_ARM64 = 0x0100000C
LC_CODE_SIGNATURE = 0x1D
HASHES = {1: hashlib.sha1, 2: hashlib.sha256}


def slices(data):
    """(cputype, bytes of the slice) of a fat or a thin file."""
    (magic,) = struct.unpack_from(">I", data, 0)
    if magic == 0xCAFEBABE:
        (count,) = struct.unpack_from(">I", data, 4)
        for i in range(count):
            cpu, _, offset, size, _ = struct.unpack_from(">iiIII", data, 8 + 20 * i)
            yield cpu & 0xFFFFFFFF, data[offset:offset + size]
    elif struct.unpack_from("<I", data, 0)[0] == 0xFEEDFACF:
        yield struct.unpack_from("<I", data, 4)[0], data
    else:
        raise ValueError("not a 64-bit Mach-O file")


def signature(macho):
    """(offset, size) of the slice's signature, or None."""
    ncmds, sizeofcmds = struct.unpack_from("<II", macho, 16)
    at = 32
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", macho, at)
        if cmd == LC_CODE_SIGNATURE:
            return struct.unpack_from("<II", macho, at + 8)
        at += size
    if at > 32 + sizeofcmds:
        raise ValueError("load commands overrun their size")
    return None


def check_slice(macho):
    """The faults found in one slice, as words."""
    found = signature(macho)
    if found is None:
        return ["no code signature"]
    offset, size = found
    if offset + size > len(macho):
        return ["signature runs past the end of the slice"]
    blob = macho[offset:offset + size]
    magic, _, count = struct.unpack_from(">III", blob, 0)
    if magic != 0xFADE0CC0:
        return ["signature is no super blob (magic %#x)" % magic]
    faults = []
    directories = 0
    blobs = {}
    for i in range(count):
        kind, at = struct.unpack_from(">II", blob, 12 + 8 * i)
        (length,) = struct.unpack_from(">I", blob, at + 4)
        blobs[kind] = blob[at:at + length]
    for kind, cd in blobs.items():
        if struct.unpack_from(">I", cd, 0)[0] != 0xFADE0C02:
            continue
        directories += 1
        (_, _, version, _, hash_offset, _, special, slots, limit, hash_size, hash_type, _,
         page_log) = struct.unpack_from(">IIIIIIIIIBBBB", cd, 0)
        if version >= 0x20300:
            (limit64,) = struct.unpack_from(">Q", cd, 56)
            limit = limit64 or limit
        if hash_type not in HASHES:
            faults.append("code directory %d: unknown hash type %d" % (kind, hash_type))
            continue
        digest = HASHES[hash_type]
        if limit != offset:
            faults.append("code limit %d is not the signature's offset %d" % (limit, offset))
        page = 1 << page_log if page_log else limit
        if slots != (limit + page - 1) // page:
            faults.append("%d page hashes for %d bytes in pages of %d" % (slots, limit, page))
        for n in range(slots):
            want = cd[hash_offset + n * hash_size:hash_offset + (n + 1) * hash_size]
            got = digest(macho[n * page:min((n + 1) * page, limit)]).digest()[:hash_size]
            if want != got:
                faults.append("page %d (bytes %d-) does not match its hash" % (n, n * page))
        # The special slots, before the page hashes, hash the other blobs
        # by their type (slot -k, blob type k); an absent blob's is zero.
        for k in range(1, special + 1):
            want = cd[hash_offset - k * hash_size:hash_offset - (k - 1) * hash_size]
            got = (digest(blobs[k]).digest()[:hash_size] if k in blobs else bytes(hash_size))
            if want != got:
                faults.append("special slot -%d does not match blob %d" % (k, k))
    if directories == 0:
        faults.append("signature holds no code directory")
    return faults


def main(files):
    status = 0
    for name in files:
        with open(name, "rb") as f:
            data = f.read()
        for cpu, macho in slices(data):
            faults = check_slice(macho)
            if cpu != CPU_ARM64 and faults == ["no code signature"]:
                continue
            what = "%s (cpu %#x)" % (name, cpu)
            if faults:
                status = 1
                for fault in faults:
                    print("FAIL: %s: %s" % (what, fault))
            else:
                print("ok: %s: signature holds" % what)
    return status


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__.split("\n\n")[0], file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1:]))
