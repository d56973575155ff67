#!/usr/bin/env python3
"""Writes a valid binary articulation set and damaged variants of it, one file each, into a folder.

Usage: make_damaged_binaries.py OUT_DIR
valid.plist is the intact set; every other file is made from it by one lie in its counts, offsets, sizes or
references, or by cutting it short, and must be refused. A file's name says its damage.
"""
import os
import plistlib
import shutil
import struct
import sys

TRAILER = 32


def base_document():
    return {
        "Name": "Damaged.plist",
        "SwitchingEnabled": 1,
        "Articulations": [
            {"ArticulationID": 1, "ID": 1001, "Name": "Long Sustain",
             "Output": [{"Status": "Note On", "MB1": 24, "ValueLow": 127}]},
            {"ArticulationID": 2, "ID": 1002, "Name": "Pizzicato caf\u00e9",
             "Output": [{"Status": "Controller", "MB1": 32, "MidiChannel": 3}]},
        ],
        "Switches": [
            {"ID": 1001, "Status": "Note On", "MB1": 0, "Mode": "Permanent"},
            {"ID": 1002, "Status": "Note On", "MB1": 1, "Mode": "Momentary"},
        ],
    }


class Plist:
    """The parts of a binary property list: the raw bytes of each object and the trailer's numbers."""

    def __init__(self, data):
        self.data = data
        (self.offset_size, self.ref_size, self.count, self.top,
         self.table) = struct.unpack(">6xBBQQQ", data[-TRAILER:])
        self.offsets = [int.from_bytes(data[self.table + i * self.offset_size:
                                            self.table + (i + 1) * self.offset_size], "big")
                        for i in range(self.count)]
        ends = sorted(self.offsets) + [self.table]
        self.objects = [data[o:ends[ends.index(o) + 1]] for o in self.offsets]

    def refs(self, index):
        """The references held by a container object (array: elements; dictionary: keys, then values)."""
        raw = self.objects[index]
        kind, n = raw[0] >> 4, raw[0] & 0xF
        assert n != 0xF, "the base set has no long containers"
        count = n * (2 if kind == 0xD else 1)
        return [int.from_bytes(raw[1 + i * self.ref_size:1 + (i + 1) * self.ref_size], "big") for i in range(count)]

    def value_of(self, dict_index, key):
        refs = self.refs(dict_index)
        half = len(refs) // 2
        for k, v in zip(refs[:half], refs[half:]):
            if self.objects[k][1:].decode("latin-1") == key:
                return v
        raise KeyError(key)

    def ref_position(self, container, slot):
        """Where in the file the container's reference number `slot` lies."""
        return self.offsets[container] + 1 + slot * self.ref_size

    def rebuilt(self, objects):
        """The same objects, some of them replaced, laid out again with a fresh offset table and trailer."""
        body = bytearray(b"bplist00")
        offsets = []
        for raw in objects:
            offsets.append(len(body))
            body += raw
        table = len(body)
        size = max(1, (table.bit_length() + 7) // 8)
        for offset in offsets:
            body += offset.to_bytes(size, "big")
        body += struct.pack(">6xBBQQQ", size, self.ref_size, len(objects), self.top, table)
        return bytes(body)


def patched(data, position, raw):
    return data[:position] + raw + data[position + len(raw):]


def with_trailer(plist, **fields):
    numbers = {"offset_size": plist.offset_size, "ref_size": plist.ref_size, "count": plist.count,
               "top": plist.top, "table": plist.table}
    numbers.update(fields)
    trailer = struct.pack(">6xBBQQQ", numbers["offset_size"], numbers["ref_size"], numbers["count"],
                          numbers["top"], numbers["table"])
    return plist.data[:-TRAILER] + trailer


def variants(data):
    plist = Plist(data)
    end = len(data)
    trailer_start = end - TRAILER

    for cut in range(plist.table, trailer_start):
        yield "truncated-in-offset-table-to-%d-bytes" % cut, data[:cut]
    for cut in range(trailer_start, end):
        yield "truncated-in-trailer-to-%d-bytes" % cut, data[:cut]

    # every object's offset pointing past the end; the top object's and the last one's also into the offset
    # table and into the header
    for index in range(plist.count):
        position = plist.table + index * plist.offset_size
        places = [("past-the-end", end)]
        if index in (plist.top, plist.count - 1):
            places += [("at-the-offset-table", plist.table), ("in-the-header", 3)]
        for where, offset in places:
            offset = min(offset, 256 ** plist.offset_size - 1)
            yield ("offset-of-object-%d-%s" % (index, where),
                   patched(data, position, offset.to_bytes(plist.offset_size, "big")))

    trailer_lies = [
        ("offset-table-past-the-end", {"table": end}),
        ("offset-table-at-2^64-minus-1", {"table": 2**64 - 1}),
        ("offset-table-in-the-header", {"table": 0}),
        ("offset-table-overlapping-the-trailer", {"table": trailer_start - 1}),
        ("object-count-2^62", {"count": 2**62}),
        ("object-count-2^64-minus-1", {"count": 2**64 - 1}),
        ("object-count-0", {"count": 0}),
        ("object-count-one-more", {"count": plist.count + 1}),
        ("top-object-equal-to-the-count", {"top": plist.count}),
        ("top-object-2^64-minus-1", {"top": 2**64 - 1}),
        ("offset-size-0", {"offset_size": 0}),
        ("offset-size-9", {"offset_size": 9}),
        ("offset-size-255", {"offset_size": 255}),
        ("reference-size-0", {"ref_size": 0}),
        ("reference-size-9", {"ref_size": 9}),
        ("reference-size-8", {"ref_size": 8}),
    ]
    for name, fields in trailer_lies:
        yield name, with_trailer(plist, **fields)

    articulations = plist.value_of(plist.top, "Articulations")
    first = plist.refs(articulations)[0]
    ref = plist.ref_size
    yield ("reference-cycle-array-holds-itself",
           patched(data, plist.ref_position(articulations, 0), articulations.to_bytes(ref, "big")))
    yield ("reference-cycle-through-the-root",
           patched(data, plist.ref_position(first, len(plist.refs(first)) - 1), plist.top.to_bytes(ref, "big")))
    yield ("reference-past-the-last-object",
           patched(data, plist.ref_position(articulations, 1), plist.count.to_bytes(ref, "big")))
    yield ("dictionary-key-that-is-an-array",
           patched(data, plist.ref_position(plist.top, 0), articulations.to_bytes(ref, "big")))

    # lengths and counts that lie, written as a long count (0xF, then an 8-byte integer) before the content
    ascii_name = next(i for i, raw in enumerate(plist.objects) if raw[1:] == b"Long Sustain")
    utf16_name = next(i for i, raw in enumerate(plist.objects) if raw[0] >> 4 == 0x6)
    for name, index, marker, count in (
            ("ascii-string-length-2^62", ascii_name, 0x5F, 2**62),
            ("ascii-string-length-2^63", ascii_name, 0x5F, 2**63),
            ("ascii-string-length-2^64-minus-1", ascii_name, 0x5F, 2**64 - 1),
            ("ascii-string-one-byte-too-long", ascii_name, 0x5F, len(plist.objects[ascii_name])),
            ("utf16-string-length-2^62", utf16_name, 0x6F, 2**62),
            ("utf16-string-length-2^63", utf16_name, 0x6F, 2**63),
            ("data-length-2^62", ascii_name, 0x4F, 2**62),
            ("array-count-2^62", articulations, 0xAF, 2**62),
            ("array-count-2^61", articulations, 0xAF, 2**61),
            ("dictionary-count-2^62", plist.top, 0xDF, 2**62),
            ("dictionary-count-2^61", plist.top, 0xDF, 2**61)):
        objects = list(plist.objects)
        body = objects[index][1:]
        objects[index] = bytes([marker, 0x13]) + (count % 2**64).to_bytes(8, "big") + body
        yield name, plist.rebuilt(objects)

    objects = list(plist.objects)
    objects[ascii_name] = b"\x5f\x15" + bytes(32)
    yield "string-length-held-in-a-32-byte-integer", plist.rebuilt(objects)
    objects = list(plist.objects)
    objects[ascii_name] = b"\x5f\x5f" + objects[ascii_name][1:]
    yield "string-length-held-in-a-string", plist.rebuilt(objects)
    objects = list(plist.objects)
    objects[ascii_name] = b"\x17" + bytes(12)
    yield "integer-of-128-bytes", plist.rebuilt(objects)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    valid = plistlib.dumps(base_document(), fmt=plistlib.FMT_BINARY, sort_keys=False)
    # the rebuilding helper must give the same bytes back when nothing was replaced
    assert Plist(valid).rebuilt(Plist(valid).objects) == valid
    with open(os.path.join(out, "valid.plist"), "wb") as f:
        f.write(valid)
    names = set()
    for name, content in variants(valid):
        assert name not in names, name
        assert content != valid, name
        names.add(name)
        with open(os.path.join(out, name + ".plist"), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
