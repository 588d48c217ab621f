#!/usr/bin/env python3
"""Memory of mirewatch_mm's list under a flood of new senders up to its cap, for ways of
placing the tables' slot blocks in a mapping of the module's own (huge pages) instead of
the engine's allocator. A simulation, not the module: 1024 tables chosen at random (as the
seeded hash does), a table's first block 8 slots of 8 bytes, doubled when one more record
would fill it beyond three quarters; chunks of 4096 addresses; the list object.

Mapped bytes count in whole huge pages (2 MiB) up to the highest block handed out: the
kernel commits a huge page whole at its first touch. Prints, per placement, the most bytes
per sender from 2,048 senders to 150,000, the peak, and the figures at 10^5, 10^6 and the cap.

    python3 docs/table_blocks_simulation.py [heap|bump|buddy] [smallest mapped block] [seed]
"""
import random
import sys

MiB = 1 << 20
HUGE_PAGE = 2 * MiB
CAP = 1048576
TABLES = 1024
CHUNK_BYTES = 4096 * 4
LIST_OBJECT = TABLES * 12 + 256 * 4
REPORTED = (100000, 1000000, CAP)


def huge_pages(top):
    return -(-top // HUGE_PAGE) * HUGE_PAGE


class Bump:
    """Blocks handed out one after another, nothing reused until the list is cleared."""

    def __init__(self):
        self.top = 0

    def alloc(self, size):
        offset = self.top
        self.top += size
        return offset

    def free(self, offset, size):
        pass

    def mapped(self):
        return huge_pages(self.top)


class Buddy:
    """A buddy allocator over `span` bytes: a freed block joins its free buddy."""

    def __init__(self, span):
        self.span = span
        self.free_blocks = {span: {0}}
        self.top = 0

    def alloc(self, size):
        have = size
        while have <= self.span and not self.free_blocks.get(have):
            have *= 2
        if have > self.span:
            return None
        offset = self.free_blocks[have].pop()
        while have > size:
            have //= 2
            self.free_blocks.setdefault(have, set()).add(offset + have)
        self.top = max(self.top, offset + size)
        return offset

    def free(self, offset, size):
        while size < self.span and (offset ^ size) in self.free_blocks.get(size, ()):
            self.free_blocks[size].discard(offset ^ size)
            offset = min(offset, offset ^ size)
            size *= 2
        self.free_blocks.setdefault(size, set()).add(offset)

    def mapped(self):
        return huge_pages(self.top)


def simulate(mapping, smallest_mapped, seed):
    chooser = random.Random(seed)
    slots = [0] * TABLES
    records = [0] * TABLES
    mapped_at = [None] * TABLES  # the block's offset in the mapping, None on the heap
    heap = 0
    worst = (0.0, 0)
    peak = 0
    figures = {}
    for senders in range(1, CAP + 1):
        table = chooser.randrange(TABLES)
        old = slots[table]
        if old == 0 or records[table] + 1 > old - old // 4:
            size = (old * 2 if old else 8) * 8
            offset = mapping.alloc(size) if mapping and size >= smallest_mapped else None
            if offset is None:
                heap += size
            if mapped_at[table] is not None:
                mapping.free(mapped_at[table], old * 8)
            elif old:
                heap -= old * 8
            mapped_at[table] = offset
            slots[table] = size // 8
        records[table] += 1
        if senders < 2048 or (senders > 150000 and senders % 1000 and senders not in REPORTED):
            continue
        mapped = mapping.mapped() if mapping else 0
        total = heap + mapped + -(-senders // 4096) * CHUNK_BYTES + LIST_OBJECT
        peak = max(peak, total)
        if senders <= 150000 and total / senders > worst[0]:
            worst = (total / senders, senders)
        if senders in REPORTED:
            in_mapping = sum(1 for offset in mapped_at if offset is not None)
            figures[senders] = (total, mapped, in_mapping)
    return worst, peak, figures


def main():
    placement = sys.argv[1] if len(sys.argv) > 1 else "buddy"
    smallest_mapped = int(sys.argv[2]) if len(sys.argv) > 2 else 2048
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    mapping = {"heap": None, "bump": Bump(), "buddy": Buddy(32 * MiB)}[placement]
    worst, peak, figures = simulate(mapping, smallest_mapped, seed)
    print(f"{placement}, blocks from {smallest_mapped} bytes mapped, seed {seed}: at most {worst[0]:.1f} bytes per "
          f"sender from 2,048 to 150,000 senders (at {worst[1]:,}); peak {peak / MiB:.1f} MiB")
    for senders, (total, mapped, in_mapping) in figures.items():
        print(f"  {senders:>9,} senders: {total / MiB:5.1f} MiB in all, {mapped / MiB:4.0f} MiB mapped, "
              f"{in_mapping} tables in the mapping")


if __name__ == "__main__":
    main()
