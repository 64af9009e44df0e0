#!/usr/bin/env python3
"""Writes the zip archives the extraction tests read, with entry names exactly as given.

usage: make_zip.py OUT.zip gbk|utf8|raw NAME=TEXT ...

  gbk   names are stored as GBK bytes without the UTF-8 flag (as Chinese Windows tools do)
  utf8  names are stored as UTF-8 with the UTF-8 flag set
  raw   like utf8; for hostile names such as "../x" (zipfile keeps them as given)
A NAME ending in "/" is a directory entry (TEXT is ignored).
"""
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


if __name__ == "__main__":
    main()
