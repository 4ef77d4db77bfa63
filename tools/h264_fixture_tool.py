#!/usr/bin/env python3
"""Post-processing of raw H.264 streams for the video fixtures and the
prebuilt I-frames.

  h264_fixture_tool.py aud IN OUT            one "00 00 00 01 09 10" delimiter per access unit
  h264_fixture_tool.py aud-novui IN OUT      the same, with the SPS rewritten without VUI
  h264_fixture_tool.py aud-long IN OUT       the same, every start code four bytes long
  h264_fixture_tool.py prebuilt IN OUT       first IDR picture as a length-prefixed sample
"""
import struct
import sys


def split_nals(data):
    """Yields (nal bytes without start code) for an Annex-B stream."""
    i, n, starts = 0, len(data), []
    while i + 2 < n:
        if data[i] == 0 and data[i + 1] == 0 and data[i + 2] == 1:
            starts.append(i + 3)
            i += 3
        else:
            i += 1
    out = []
    for k, s in enumerate(starts):
        e = starts[k + 1] - 3 if k + 1 < len(starts) else n
        nal = data[s:e]
        while k + 1 < len(starts) and nal and nal[-1] == 0:
            nal = nal[:-1]  # zero byte of the next four-byte start code
        out.append(bytes(nal))
    return out


def access_units(nals):
    """Groups NAL units into access units: a new unit starts at an AUD, an SPS
    or a slice with first_mb_in_slice 0 that follows a slice."""
    units, cur, seen_slice = [], [], False
    for nal in nals:
        t = nal[0] & 0x1F
        starts = False
        if t in (9, 7, 8, 6) and seen_slice:
            starts = True
        if t in (1, 5) and seen_slice and (nal[1] & 0x80):  # ue(first_mb)==0 → bit '1'
            starts = True
        if starts and cur:
            units.append(cur)
            cur, seen_slice = [], False
        if t == 9:
            continue  # the encoder's own delimiter is replaced by ours
        cur.append(nal)
        if t in (1, 5):
            seen_slice = True
    if cur:
        units.append(cur)
    return units


def unescape(b):
    out, z = bytearray(), 0
    for x in b:
        if z >= 2 and x == 3:
            z = 0
            continue
        out.append(x)
        z = z + 1 if x == 0 else 0
    return bytes(out)


def escape(b):
    out, z = bytearray(), 0
    for x in b:
        if z >= 2 and x <= 3:
            out.append(3)
            z = 0
        out.append(x)
        z = z + 1 if x == 0 else 0
    return bytes(out)


class Bits:
    def __init__(self, b):
        self.b, self.p = b, 0

    def u(self, n):
        v = 0
        for _ in range(n):
            v = (v << 1) | ((self.b[self.p >> 3] >> (7 - (self.p & 7))) & 1)
            self.p += 1
        return v

    def ue(self):
        z = 0
        while self.u(1) == 0:
            z += 1
        return (1 << z) - 1 + self.u(z)


def strip_vui(sps):
    """Rewrites a main-profile SPS so that vui_parameters_present_flag is 0."""
    raw = unescape(sps)
    r = Bits(raw)
    r.u(8)
    profile = r.u(8)
    assert profile in (66, 77, 88), "strip_vui handles baseline/main/extended only"
    r.u(16)
    r.ue()                      # sps id
    r.ue()                      # log2_max_frame_num - 4
    poc = r.ue()
    if poc == 0:
        r.ue()
    elif poc == 1:
        r.u(1); r.ue(); r.ue()
        for _ in range(r.ue()):
            r.ue()
    r.ue(); r.u(1); r.ue(); r.ue()
    if r.u(1) == 0:
        r.u(1)
    r.u(1)
    if r.u(1):
        r.ue(); r.ue(); r.ue(); r.ue()
    keep = r.p                  # position of the vui flag
    bits = []
    for i in range(keep):
        bits.append((raw[i >> 3] >> (7 - (i & 7))) & 1)
    bits += [0, 1]              # vui flag 0, rbsp stop bit
    while len(bits) % 8:
        bits.append(0)
    out = bytearray()
    for i in range(0, len(bits), 8):
        v = 0
        for x in bits[i:i + 8]:
            v = (v << 1) | x
        out.append(v)
    return escape(bytes(out))


def write_units(units, path, long_codes=False, no_vui=False):
    with open(path, 'wb') as f:
        for u in units:
            f.write(b'\x00\x00\x00\x01\x09\x10')
            for k, nal in enumerate(u):
                if no_vui and (nal[0] & 0x1F) == 7:
                    nal = strip_vui(nal)
                t = nal[0] & 0x1F
                if long_codes or t in (7, 8) or k == 0:
                    f.write(b'\x00\x00\x00\x01')
                else:
                    f.write(b'\x00\x00\x01')
                f.write(nal)


def main():
    mode, src, dst = sys.argv[1], sys.argv[2], sys.argv[3]
    data = open(src, 'rb').read()
    units = access_units(split_nals(data))
    if mode == 'aud':
        write_units(units, dst)
    elif mode == 'aud-novui':
        write_units(units, dst, no_vui=True)
    elif mode == 'aud-long':
        write_units(units, dst, long_codes=True)
    elif mode == 'prebuilt':
        for u in units:
            slices = [n for n in u if (n[0] & 0x1F) == 5]
            if slices:
                with open(dst, 'wb') as f:
                    for n in slices:
                        f.write(struct.pack('>I', len(n)))
                        f.write(n)
                return
        sys.exit('no IDR picture in ' + src)
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
