#!/usr/bin/env python3
"""Writes the zip archives the extraction tests read, with entry names exactly as given.

usage: make_zip.py OUT.zip gbk|utf8|raw NAME=TEXT ...

  gbk   names are stored as GBK bytes without the UTF-8 flag (as Chinese Windows tools do)
  utf8  names are stored as UTF-8 with the UTF-8 flag set
  raw   like utf8; for hostile names such as "../x" (zipfile keeps them as given)
  understated  like raw, but every entry's local and central records declare a size of
        10 bytes (CRC and data stay those of the whole text), as a hostile archive may
  overstated   like understated, with 4 294 967 040 bytes declared for every entry
A NAME ending in "/" is a directory entry (TEXT is ignored).
"""
import struct
import sys
import zipfile

UTF8_FLAG = 0x800


class GbkNamedInfo(zipfile.ZipInfo):
    """An entry whose name is written as GBK bytes and never flagged as UTF-8."""

    def _encodeFilenameFlags(self):
        return self.filename.encode("gbk"), self.flag_bits & ~UTF8_FLAG


def main():
    out, mode, *entries = sys.argv[1:]
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for entry in entries:
            name, _, text = entry.partition("=")
            info = GbkNamedInfo(name) if mode == "gbk" else zipfile.ZipInfo(name)
            info.compress_type = zipfile.ZIP_DEFLATED
            if name.endswith("/"):
                info.external_attr = 0o40755 << 16 | 0x10
                archive.writestr(info, b"")
            else:
                info.external_attr = 0o644 << 16
                archive.writestr(info, text.encode("utf-8"))
    if mode == "understated":
        understate(out)
    elif mode == "overstated":
        understate(out, 0xFFFFFF00)


def understate(path, declared=10):
    """Rewrites the uncompressed-size field of every local and central record."""
    with zipfile.ZipFile(path) as archive:
        local_offsets = [info.header_offset for info in archive.infolist()]
    data = bytearray(open(path, "rb").read())
    for offset in local_offsets:
        struct.pack_into("<I", data, offset + 22, declared)
    end = data.rfind(b"PK\x05\x06")
    count, _, central = struct.unpack_from("<HII", data, end + 10)
    for _ in range(count):
        struct.pack_into("<I", data, central + 24, declared)
        name_len, extra_len, comment_len = struct.unpack_from("<HHH", data, central + 28)
        central += 46 + name_len + extra_len + comment_len
    open(path, "wb").write(bytes(data))


if __name__ == "__main__":
    main()
