#!/usr/bin/python3
"""Reference reader and writer of Diskarium backup archives (*.kvb), kept apart from the program's
C++ code so that the tests can compare the two. Uses the standard library only.

Archive: entries back to back, nothing before, between or after them. An entry is
  1 byte     name length, 0..255
  255 bytes  name in Windows-1251, "\\" between folders, zero padding after the name
  8 bytes    uncompressed size, signed little-endian
  then one zlib stream (level 9, 32 KB window, memory level 8) of the file's bytes.

Usage:
  backup_oracle.py pack DATA_FOLDER ARCHIVE     archive a data folder
  backup_oracle.py unpack ARCHIVE TARGET        unpack into TARGET (created if missing)
  backup_oracle.py list ARCHIVE                 print "size<TAB>name" per entry
Exits with status 1 and a message on stderr when the archive or a name is refused.
"""

import os
import struct
import sys
import zlib

HEADER_SIZE = 264
NAME_FIELD = 255
DATABASE = "KVRBase.kvd"
FOLDERS = ["Images", "Images/Content", "Presets", "Templates"]


class ArchiveError(Exception):
    pass


def collect(data_folder):
    """Relative names ("/" separated) of what a backup holds, in archive order."""
    names = [DATABASE]
    for folder in FOLDERS:
        full = os.path.join(data_folder, folder)
        if not os.path.isdir(full):
            continue
        for name in sorted(os.listdir(full)):
            if os.path.isfile(os.path.join(full, name)):
                names.append(folder + "/" + name)
    return names


def encode_name(relative):
    if "\\" in relative:
        raise ArchiveError("name holds a backslash: %r" % relative)
    try:
        encoded = relative.replace("/", "\\").encode("cp1251")
    except UnicodeEncodeError:
        raise ArchiveError("name not representable in Windows-1251: %r" % relative)
    if len(encoded) > NAME_FIELD:
        raise ArchiveError("name longer than 255 bytes: %r" % relative)
    return encoded


def header(encoded_name, size):
    return bytes([len(encoded_name)]) + encoded_name.ljust(NAME_FIELD, b"\0") + struct.pack("<q", size)


def pack(data_folder, archive):
    with open(archive, "wb") as out:
        for relative in collect(data_folder):
            with open(os.path.join(data_folder, relative), "rb") as f:
                content = f.read()
            out.write(header(encode_name(relative), len(content)))
            out.write(zlib.compress(content, 9))


def safe_parts(name):
    if any(ord(c) < 0x20 for c in name) or "/" in name:
        raise ArchiveError("refused name %r" % name)
    if name.startswith("\\") or (len(name) >= 2 and name[1] == ":" and name[0].isascii() and name[0].isalpha()):
        raise ArchiveError("refused absolute name %r" % name)
    parts = name.split("\\")
    if any(p in ("", ".", "..") for p in parts):
        raise ArchiveError("refused name %r" % name)
    return parts


def entries(data):
    """Yields (name, content) per entry, checking every field and stream."""
    pos = 0
    while pos < len(data):
        if len(data) - pos < HEADER_SIZE:
            raise ArchiveError("archive ends inside a header at %d" % pos)
        length = data[pos]
        raw_name = data[pos + 1:pos + 1 + length]
        padding = data[pos + 1 + length:pos + 1 + NAME_FIELD]
        (size,) = struct.unpack_from("<q", data, pos + 1 + NAME_FIELD)
        if length == 0 or any(padding) or size < 0:
            raise ArchiveError("bad header at %d" % pos)
        try:
            name = raw_name.decode("cp1251")
        except UnicodeDecodeError:
            raise ArchiveError("name not in Windows-1251 at %d" % pos)
        stream = zlib.decompressobj()
        try:
            content = stream.decompress(data[pos + HEADER_SIZE:], min(size + 1, sys.maxsize))
            if len(content) == size and not stream.eof:
                content += stream.decompress(stream.unconsumed_tail, 1)
        except zlib.error as e:
            raise ArchiveError("bad stream of %r: %s" % (name, e))
        if len(content) > size:
            raise ArchiveError("stream of %r longer than its size" % name)
        if not stream.eof:
            raise ArchiveError("archive ends inside the stream of %r" % name)
        if len(content) < size:
            raise ArchiveError("stream of %r shorter than its size" % name)
        yield name, content
        pos = len(data) - len(stream.unused_data)


def unpack(archive, target):
    with open(archive, "rb") as f:
        data = f.read()
    os.makedirs(target, exist_ok=True)
    for name, content in entries(data):
        path = os.path.join(target, *safe_parts(name))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(content)


def list_entries(archive):
    with open(archive, "rb") as f:
        data = f.read()
    for name, content in entries(data):
        print("%d\t%s" % (len(content), name))


def main(argv):
    try:
        if len(argv) == 4 and argv[1] == "pack":
            pack(argv[2], argv[3])
        elif len(argv) == 4 and argv[1] == "unpack":
            unpack(argv[2], argv[3])
        elif len(argv) == 3 and argv[1] == "list":
            list_entries(argv[2])
        else:
            sys.stderr.write(__doc__)
            return 2
    except (ArchiveError, OSError) as e:
        sys.stderr.write("backup_oracle: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
