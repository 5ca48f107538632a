"""Reads the version resource (VERSIONINFO) of a Windows executable from the
file itself, as Explorer's properties dialog shows it: the numbers of the
fixed part and the texts of the string table."""

import struct
from pathlib import Path

RT_VERSION = 16
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


class VersionInfo:
    def __init__(self, file_version, product_version, strings):
        self.file_version = file_version  # four numbers, as FILEVERSION gives them
        self.product_version = product_version  # four numbers, PRODUCTVERSION
        self.strings = strings  # key to text, StringFileInfo's string tables merged


def read_version_info(exe):
    data = Path(exe).read_bytes()
    resource = _resource_data(data, RT_VERSION)
    key, fixed, children = _node(resource, 0)
    assert key == "VS_VERSION_INFO", key
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    assert signature == FIXED_FILE_INFO_SIGNATURE, hex(signature)
    strings = {}
    for child_key, _, tables in children:
        if child_key == "StringFileInfo":
            for _, _, entries in tables:
                for name, value, _ in entries:
                    strings[name] = value.decode("utf-16-le").rstrip("\0")
    return VersionInfo(_numbers(file_ms, file_ls), _numbers(product_ms, product_ls), strings)


def _numbers(ms, ls):
    return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def _align4(offset):
    return (offset + 3) & ~3


def _node(block, offset):
    """One node of the version tree: (key, value bytes, children), each child
    a node too."""
    length, value_length, value_type = struct.unpack_from("<3H", block, offset)
    key_end = offset + 6
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[offset + 6:key_end].decode("utf-16-le")
    value_start = _align4(key_end + 2)
    # A text value's length counts UTF-16 units, a binary one's bytes.
    value_size = value_length * 2 if value_type == 1 else value_length
    value = block[value_start:value_start + value_size]
    children = []
    child = _align4(value_start + value_size)
    while child < offset + length:
        child_length = struct.unpack_from("<H", block, child)[0]
        if child_length == 0:
            break
        children.append(_node(block, child))
        child = _align4(child + child_length)
    return key, value, children


def _resource_data(data, resource_type):
    """The bytes of the first resource of the type (first name, first language)."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", "not a PE file"
    section_count, optional_size = struct.unpack_from("<2xH12xH", data, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resource_rva, _ = struct.unpack_from("<2I", data, directories + 2 * 8)
    sections = []
    for index in range(section_count):
        header = optional + optional_size + index * 40
        virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from("<4I", data, header + 8)
        sections.append((virtual_address, max(virtual_size, raw_size), raw_offset))

    def file_offset(rva):
        for virtual_address, size, raw_offset in sections:
            if virtual_address <= rva < virtual_address + size:
                return rva - virtual_address + raw_offset
        raise AssertionError(f"address {rva:#x} is in no section")

    root = file_offset(resource_rva)

    def entry(directory, wanted=None):
        named, numbered = struct.unpack_from("<2H", data, directory + 12)
        for index in range(named + numbered):
            name, target = struct.unpack_from("<2I", data, directory + 16 + index * 8)
            if wanted is None or name == wanted:
                return target
        raise AssertionError(f"no resource entry {wanted}")

    names = root + (entry(root, resource_type) & 0x7FFFFFFF)
    languages = root + (entry(names) & 0x7FFFFFFF)
    leaf = root + entry(languages)
    data_rva, size = struct.unpack_from("<2I", data, leaf)
    start = file_offset(data_rva)
    return data[start:start + size]
