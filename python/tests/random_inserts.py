"""Random insert messages of random bytes, for round trips: each decodes
without a fault, with the default parser (two-byte CSI ESC [, position
terminator '`'), to what an encoder of that dialect writes back as the same
bytes. So the sections hold any byte but the separators and ESC (which
would start a sequence the decoder acts on), no run of one byte is long
enough for the encoder to compress it, pieces take their positions without
leading zeros, and an empty partial update is written at position 0, as the
encoder writes one. Headers, identifiers and values are often empty, a zero
byte, bytes that are no UTF-8 or that JSON escapes, and up to their limits.

Stdlib only: the tool's tests (tools/tests/encode_test.py) use it too."""

import random

_SEPARATORS = b"\x1c\x1d\x1e\x1f"
_ESC = 0x1B
_CSI = b"\x1b["
# Drawn as often as all other bytes together: zero, bytes that JSON escapes
# or that are no UTF-8 alone, the dialect's terminators, digits.
_TRICKY = b"\x00\x01\x0a\x7f\x80\xa0\xbf\xc0\xc3\xe2\xed\xf0\xf4\xff\"\\`b[0123456789"
_LONGEST_RUN = 3


def plain_bytes(rng: random.Random, count: int) -> bytes:
    out = bytearray()
    while len(out) < count:
        byte = rng.choice(_TRICKY) if rng.random() < 0.5 else rng.randrange(256)
        if byte in _SEPARATORS or byte == _ESC or out[-_LONGEST_RUN:] == bytes(
                [byte]) * _LONGEST_RUN:
            continue
        out.append(byte)
    return bytes(out)


def _length(rng: random.Random, limit: int) -> int:
    """0, 1, a few, up to the limit, or anything below it."""
    return rng.choice((0, 1, rng.randint(2, 8), limit, rng.randrange(limit + 1)))


def _value(rng: random.Random) -> bytes:
    kind = rng.randrange(6)
    if kind == 0:
        return b"\x00"
    if kind == 1:
        return _CSI + b"0`"  # an empty partial update
    if kind == 2:
        return b"".join(_CSI + b"%d`" % rng.randrange(100) + plain_bytes(rng, rng.randint(1, 20))
                        for _ in range(rng.randint(1, 4)))
    return plain_bytes(rng, _length(rng, 479))


def random_message(rng: random.Random) -> bytes:
    """GS, a header, one to six fields, FS."""
    fields = b"".join(b"\x1e" + plain_bytes(rng, _length(rng, 111)) + b"\x1f" + _value(rng)
                      for _ in range(rng.randint(1, 6)))
    return b"\x1d" + plain_bytes(rng, _length(rng, 31)) + fields + b"\x1c"
