#!/usr/bin/env python3
"""What the package check needs to know of a Windows image, read from its
bytes (no Windows tool runs on the build machine):

    python3 pe_info.py FILE

prints one fact a line:

    machine 0x14c
    timestamp 0
    section .gnu_debuglink
    debuglink Tessan.dll.debug 0x1a2b3c4d     (the file name and its CRC-32)
    import KERNEL32.dll
    export 14 UFRInitXML                       (ordinal, name)
    version 7.79.209.0                         (the fixed file version)
    version-string FileVersion 7.79.209.0
    resource RCDATA DEVICECONFIGV01XSD 17233   (then the bytes' SHA-256)
"""
import hashlib
import struct
import sys

RT_RCDATA, RT_VERSION = 10, 16


class Image:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe : pe + 4] != b"PE\0\0":
            raise ValueError("not a PE image")
        (self.machine, sections, self.timestamp, symbols_at, symbols, optional_size, _) = (
            struct.unpack_from("<HHIIIHH", data, pe + 4)
        )
        optional = pe + 24
        if struct.unpack_from("<H", data, optional)[0] != 0x10B:
            raise ValueError("not a 32-bit image")
        count = struct.unpack_from("<I", data, optional + 92)[0]
        self.directories = [
            struct.unpack_from("<II", data, optional + 96 + 8 * i) for i in range(count)
        ]
        strings = symbols_at + 18 * symbols  # long section names live here
        self.sections = []
        for i in range(sections):
            at = optional + optional_size + 40 * i
            raw = data[at : at + 8].rstrip(b"\0").decode()
            if raw.startswith("/") and symbols_at:
                offset = strings + int(raw[1:])
                raw = data[offset : data.index(b"\0", offset)].decode()
            size, rva, raw_size, raw_at = struct.unpack_from("<IIII", data, at + 8)
            self.sections.append((raw, rva, max(size, raw_size), raw_at))

    def offset(self, rva):
        for _, start, size, raw_at in self.sections:
            if start <= rva < start + size:
                return raw_at + rva - start
        raise ValueError("address %#x outside the sections" % rva)

    def text(self, rva):
        at = self.offset(rva)
        return self.data[at : self.data.index(b"\0", at)].decode()

    def section(self, name):
        for section_name, _, size, raw_at in self.sections:
            if section_name == name:
                return self.data[raw_at : raw_at + size]
        return None

    def imports(self):
        rva, size = self.directories[1]
        names = []
        at = self.offset(rva) if size else None
        while at is not None:
            name = struct.unpack_from("<IIIII", self.data, at)[3]
            if name == 0:
                break
            names.append(self.text(name))
            at += 20
        return names

    def exports(self):
        rva, size = self.directories[0]
        if not size:
            return []
        at = self.offset(rva)
        base, _, named, _, names_at, ordinals_at = struct.unpack_from("<IIIIII", self.data, at + 16)
        result = []
        for i in range(named):
            name = self.text(struct.unpack_from("<I", self.data, self.offset(names_at) + 4 * i)[0])
            index = struct.unpack_from("<H", self.data, self.offset(ordinals_at) + 2 * i)[0]
            result.append((base + index, name))
        return sorted(result)

    def resources(self):
        """(type, name, bytes) of every resource, names as text or numbers."""
        rva, size = self.directories[2]
        if not size:
            return []
        root = self.offset(rva)

        def entries(at):
            named, numbered = struct.unpack_from("<HH", self.data, at + 12)
            for i in range(named + numbered):
                key, target = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
                if key & 0x80000000:
                    where = root + (key & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", self.data, where)[0]
                    key = self.data[where + 2 : where + 2 + 2 * length].decode("utf-16-le")
                yield key, target

        found = []
        for kind, kinds in entries(root):
            for name, names in entries(root + (kinds & 0x7FFFFFFF)):
                for _, leaf in entries(root + (names & 0x7FFFFFFF)):
                    data_rva, data_size = struct.unpack_from("<II", self.data, root + leaf)
                    at = self.offset(data_rva)
                    found.append((kind, name, self.data[at : at + data_size]))
        return found


def version_facts(block):
    """The fixed file version and the strings of a version resource."""
    facts = []
    fixed = block.find(struct.pack("<I", 0xFEEF04BD))
    if fixed >= 0:
        ms, ls = struct.unpack_from("<II", block, fixed + 8)
        facts.append("version %d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF))
    for key in ("FileVersion", "ProductVersion", "FileDescription", "OriginalFilename"):
        at = block.find((key + "\0").encode("utf-16-le"))
        if at < 0:
            continue
        at += 2 * len(key) + 2
        at += -at % 4  # values start on a 32-bit boundary
        end = at
        while block[end : end + 2] != b"\0\0":
            end += 2
        facts.append("version-string %s %s" % (key, block[at:end].decode("utf-16-le")))
    return facts


def main(path):
    with open(path, "rb") as f:
        image = Image(f.read())
    print("machine %#x" % image.machine)
    print("timestamp %d" % image.timestamp)
    for name, _, _, _ in image.sections:
        print("section %s" % name)
    link = image.section(".gnu_debuglink")
    if link is not None:
        name = link[: link.index(b"\0")].decode()
        crc_at = (len(name) + 1 + 3) & ~3
        print("debuglink %s %#010x" % (name, struct.unpack_from("<I", link, crc_at)[0]))
    for name in image.imports():
        print("import %s" % name)
    for ordinal, name in image.exports():
        print("export %d %s" % (ordinal, name))
    for kind, name, data in image.resources():
        if kind == RT_VERSION:
            print("\n".join(version_facts(data)))
        elif kind == RT_RCDATA:
            print("resource RCDATA %s %d %s" % (name, len(data), hashlib.sha256(data).hexdigest()))


if __name__ == "__main__":
    main(sys.argv[1])
