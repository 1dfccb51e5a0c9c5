"""A second implementation of the strong container, written from
docs/container-v2.md alone: a writer and a reader over whole byte strings."""

import hmac
import re
import struct
from hashlib import sha256

from argon2.low_level import Type, hash_secret_raw
from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

MAGIC = b"SEALDROP"
VERSION = 2
CHUNK = 65536
TAG = 16
FIXED = 80
CEILING = (1048576, 8, 8)

ERR_HEADER = "解密失败: 密码错误或文件头已损坏"
ERR_PARAMS = "解密失败: 参数超出允许范围"
ERR_CORRUPT = "解密失败: 文件已损坏"
ERR_TRUNCATED = "解密失败: 文件不完整"
ERR_TRAILING = "解密失败: 文件末尾有多余数据"


class NotThisFormat(Exception):
    pass


class ReadFailure(Exception):
    """may_be_compatible: the magic with another version; the file may still be a
    compatible container whose IV starts with the magic by chance."""

    def __init__(self, message, may_be_compatible=False):
        super().__init__(message)
        self.message = message
        self.may_be_compatible = may_be_compatible


def keys(password, memory, passes, lanes, salt, seed):
    master = hash_secret_raw(password, salt, passes, memory, lanes, 32, Type.ID, version=0x13)

    def expand(label):
        return HKDF(algorithm=hashes.SHA256(), length=32, salt=seed, info=label).derive(master)

    return expand(b"sealdrop v2 header mac"), expand(b"sealdrop v2 name"), expand(b"sealdrop v2 payload")


def nonce(index, last):
    return b"\0\0\0" + struct.pack(">Q", index) + (b"\1" if last else b"\0")


def chunk_count(n):
    return max(1, -(-n // CHUNK))


def seal(password, name, plaintext, memory, passes, lanes, salt, seed):
    """Container bytes. Takes the name as it is (no name rule), so tests can make bad ones."""
    header_key, name_key, payload_key = keys(password, memory, passes, lanes, salt, seed)
    n = len(plaintext)
    pad = 1 if (len(name) + n) % 2 == 0 else 0
    header = MAGIC + bytes([VERSION]) + struct.pack(">III", memory, passes, lanes) + salt + seed
    header += struct.pack(">QHB", n, len(name), pad) + b"\0" * pad
    header += AESGCM(name_key).encrypt(bytes(12), name, None)
    header += hmac.new(header_key, header, sha256).digest()
    k = chunk_count(n)
    aead = AESGCM(payload_key)
    chunks = [aead.encrypt(nonce(i, i == k - 1), plaintext[i * CHUNK:(i + 1) * CHUNK], None) for i in range(k)]
    return header + b"".join(chunks)


def valid_name(name):
    if not 1 <= len(name) <= 1024 or name in (b".", b"..") or any(c in name for c in b"/\\\0"):
        return False
    try:
        name.decode("utf-8", errors="strict")  # refuses overlong forms, surrogates, > U+10FFFF
    except UnicodeDecodeError:
        return False
    return True


def restored_name(name):
    """The name to restore: each control character (C0, DEL, C1) as "_"."""
    return re.sub("[\x00-\x1f\x7f-\x9f]", "_", name.decode("utf-8")).encode("utf-8")


def open_container(data, password, ceiling=CEILING):
    """(name to restore, plaintext); raises NotThisFormat or ReadFailure, following
    the reading table and "Telling the two containers apart"."""
    signature = MAGIC + bytes([VERSION])
    if not data or data[:len(signature)] != signature[:len(data)]:
        if data[:8] == MAGIC:
            raise ReadFailure(ERR_HEADER, may_be_compatible=True)
        raise NotThisFormat()

    if len(data) < FIXED:
        raise ReadFailure(ERR_TRUNCATED)
    memory, passes, lanes = struct.unpack(">III", data[9:21])
    if memory > ceiling[0] or passes > ceiling[1] or lanes > ceiling[2]:
        raise ReadFailure(ERR_PARAMS)
    if passes < 1 or lanes < 1 or memory < 8 * lanes:
        raise ReadFailure(ERR_HEADER)
    salt, seed = data[21:37], data[37:69]
    n, name_len, pad = struct.unpack(">QHB", data[69:80])
    if n > 1 << 56 or name_len > 1024 or pad != (1 if (name_len + n) % 2 == 0 else 0):
        raise ReadFailure(ERR_HEADER)
    h = 128 + pad + name_len
    if len(data) < h:
        raise ReadFailure(ERR_TRUNCATED)
    if pad and data[80] != 0:
        raise ReadFailure(ERR_HEADER)
    header_key, name_key, payload_key = keys(password, memory, passes, lanes, salt, seed)
    if not hmac.compare_digest(hmac.new(header_key, data[:h - 32], sha256).digest(), data[h - 32:h]):
        raise ReadFailure(ERR_HEADER)
    try:
        name = AESGCM(name_key).decrypt(bytes(12), data[80 + pad:h - 32], None)
    except InvalidTag:
        raise ReadFailure(ERR_CORRUPT)
    if not valid_name(name):
        raise ReadFailure(ERR_CORRUPT)
    name = restored_name(name)

    k = chunk_count(n)
    aead = AESGCM(payload_key)
    at, out = h, []
    for i in range(k):
        size = (CHUNK if i < k - 1 else n - CHUNK * (k - 1)) + TAG
        if len(data) - at < size:
            raise ReadFailure(ERR_TRUNCATED)
        try:
            out.append(aead.decrypt(nonce(i, i == k - 1), data[at:at + size], None))
        except InvalidTag:
            raise ReadFailure(ERR_CORRUPT)
        at += size
    if at != len(data):
        raise ReadFailure(ERR_TRAILING)
    return name, b"".join(out)
