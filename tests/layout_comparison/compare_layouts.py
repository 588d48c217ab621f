#!/usr/bin/env python3
"""Compares the binary layout of every class in layout_classes.h as two compilers see it,
and the host interfaces' slots of the modelled one with sheet_slots.txt.

One side is clang's model of the hosts' compiler (-target i686-pc-windows-msvc): its
vftable and record-layout dumps of layout_probe.cpp. The other is what the MinGW build
produced: the debug information of the probe object it compiled, which records GCC's own
vtable index of every virtual member and the offset of every field. For each class the
vftables (slot by slot: name, parameters, result, const), the fields (offset, bit) and the
size must agree. A deleting-destructor slot of the modelled compiler matches MinGW's
one-slot stand-in for it by position and signature, as their names must differ.
"""

import argparse
import re
import subprocess
import sys

BASE_TYPE_NAMES = {
    "long int": "long",
    "long unsigned int": "unsigned long",
    "long long int": "long long",
    "long long unsigned int": "unsigned long long",
    "short int": "short",
    "short unsigned int": "unsigned short",
    "_Bool": "bool",
}


def evaluate_template_argument(match):
    """A template argument written as an integer expression, as its value: (1 << 11) is 2048."""
    expression = match.group(1)
    if not re.fullmatch(r"[\d\s()<+*-]+", expression):
        return match.group(0)
    return "<%d>" % eval(expression, {"__builtins__": {}})


def normalize_type(text):
    text = re.sub(r"<(\([^<>]*(?:<<[^<>]*)*\))>", evaluate_template_argument, text)
    text = re.sub(r"\b(struct|class|enum|union)\s+", "", text)
    text = text.replace("_Bool", "bool")
    for gcc, plain in BASE_TYPE_NAMES.items():
        text = re.sub(r"\b%s\b" % gcc, plain, text)
    text = re.sub(r"\s*([*&,()\[\]<>])\s*", r"\1", text)
    text = text.replace("(void)", "()")
    return re.sub(r"\s+", " ", text).strip()


def split_top_level(text):
    parts, depth, current = [], 0, ""
    for c in text:
        if c in "(<[":
            depth += 1
        elif c in ")>]":
            depth -= 1
        if c == "," and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += c
    if current.strip():
        parts.append(current)
    return [p.strip() for p in parts]


class Slot:
    def __init__(self, name, result, params, const, deleting=False):
        self.name, self.result, self.params, self.const, self.deleting = name, result, params, const, deleting

    def key(self):
        if self.deleting:
            return ("deleting destructor",)
        return (self.name, normalize_type(self.result), tuple(normalize_type(p) for p in self.params), self.const)

    def __str__(self):
        if self.deleting:
            return "deleting destructor (unsigned int flags)"
        const = " const" if self.const else ""
        return "%s %s(%s)%s" % (self.result, self.name, ", ".join(self.params), const)


class Layout:
    def __init__(self):
        self.vftables = {}  # subobject (base class name, or the class itself) -> [Slot]
        self.fields = []  # (offset text, name[, type]); a bit-field's offset reads byte:bit
        self.size = None


# --- clang's model of the hosts' compiler ---------------------------------------------

def is_destructor_stand_in(name, params):
    """The one-slot stand-in for a deleting destructor that platform.h declares on Windows."""
    return name == "DeletingDestructor" and [normalize_type(p) for p in params] == ["unsigned int"]


def parse_clang_slot(text):
    deleting = "[scalar deleting]" in text or "[vector deleting]" in text
    text = re.sub(r"\s*\[(?!\d)[^\]]*\]", "", text).strip()  # annotations, not array bounds
    const = text.endswith(" const")
    if const:
        text = text[: -len(" const")]
    close = len(text) - 1
    depth, open_paren = 0, None
    for i in range(close, -1, -1):
        if text[i] == ")":
            depth += 1
        elif text[i] == "(":
            depth -= 1
            if depth == 0:
                open_paren = i
                break
    head, params = text[:open_paren], text[open_paren + 1 : close]
    match = re.search(r"([\w~]+)::([\w~]+)$", head)
    result = head[: match.start()].strip()
    params = [] if params.strip() == "" else split_top_level(params)
    deleting = deleting or is_destructor_stand_in(match.group(2), params)
    return Slot(match.group(2), result, params, const, deleting)


def parse_clang(dump, classes):
    layouts = {name: Layout() for name in classes}
    lines = dump.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        vftable = re.match(r"VFTable for '(.*)' \(\d+ entries\)\.", line)
        if vftable:
            chain = vftable.group(1).split("' in '")
            owner, subobject = chain[-1], chain[0]
            slots = []
            i += 1
            while i < len(lines) and lines[i].strip():
                entry = re.match(r"\s*\d+ \| (.*)$", lines[i])
                if entry and not entry.group(1).endswith(" RTTI"):
                    slots.append(parse_clang_slot(entry.group(1)))
                i += 1
            if owner in layouts:
                layouts[owner].vftables[subobject] = slots
            continue
        if line.startswith("*** Dumping AST Record Layout"):
            header = re.match(r"\s*0 \| (?:class|struct|union) (\S+)$", lines[i + 1])
            name = header.group(1) if header else None
            layout = Layout()
            path = []  # (depth, member name) of enclosing record-typed members
            i += 2
            while i < len(lines) and not lines[i].strip().startswith("| [sizeof="):
                row = re.match(r"\s*([\d:-]+) \|( +)(.*)$", lines[i])
                i += 1
                if not row:
                    continue
                offset, depth, what = row.group(1), len(row.group(2)) // 2, row.group(3)
                if re.match(r"\d+:\d+-\d+$", offset):
                    offset = offset.split("-")[0]
                while path and path[-1][0] >= depth:
                    path.pop()
                prefix = "".join(p[1] + "." for p in path)
                base = re.match(r"(?:class|struct) (\S+) \((?:primary )?base\)$", what)
                if base:
                    layout.fields.append((offset, "(base %s)" % base.group(1)))
                elif re.match(r"\(.* vftable pointer\)$", what):
                    layout.fields.append((offset, prefix + "(vfptr)"))
                else:
                    member = what.split()[-1]
                    layout.fields.append((offset, prefix + member, normalize_type(what[: -len(member)])))
                    path.append((depth, member))
            size = re.search(r"sizeof=(\d+)", lines[i]) if i < len(lines) else None
            layout.size = int(size.group(1)) if size else None
            if name in layouts and layouts[name].size is None:
                layouts[name].fields, layouts[name].size = layout.fields, layout.size
            continue
        i += 1
    return layouts


# --- what MinGW built ------------------------------------------------------------------

class Die:
    def __init__(self, offset, depth, tag):
        self.offset, self.depth, self.tag = offset, depth, tag
        self.attrs, self.children, self.parent = {}, [], None


def parse_dwarf(text):
    dies, stack, roots = {}, [], []
    current = None
    for line in text.splitlines():
        head = re.match(r"\s*<(\d+)><([0-9a-f]+)>: Abbrev Number: (\d+)(?: \((\w+)\))?", line)
        if head:
            depth, offset, tag = int(head.group(1)), int(head.group(2), 16), head.group(4)
            if tag is None:  # end of a list of children
                current = None
                continue
            current = Die(offset, depth, tag)
            dies[offset] = current
            while stack and stack[-1].depth >= depth:
                stack.pop()
            if stack:
                current.parent = stack[-1]
                stack[-1].children.append(current)
            else:
                roots.append(current)
            stack.append(current)
            continue
        attr = re.match(r"\s*<[0-9a-f]+>\s+(DW_AT_\w+)\s*: (.*)$", line)
        if attr and current is not None:
            current.attrs[attr.group(1)] = attr.group(2).strip()
    return dies


def attr_name(die):
    value = die.attrs.get("DW_AT_name")
    if value is None:
        return None
    return value.split("): ")[-1] if value.startswith("(indirect") else value


def attr_ref(die, name):
    value = die.attrs.get(name)
    match = re.match(r"<0x([0-9a-f]+)>", value or "")
    return int(match.group(1), 16) if match else None


def attr_number(die, name):
    value = die.attrs.get(name)
    if value is None:
        return None
    constu = re.search(r"DW_OP_(?:const|plus_)u(?:const)?: (\d+)", value)
    if constu:
        return int(constu.group(1))
    return int(value.split()[0], 0)


class TypeNamer:
    def __init__(self, dies):
        self.dies = dies

    def name(self, offset):
        if offset is None:
            return "void"
        die = self.dies[offset]
        target = attr_ref(die, "DW_AT_type")
        tag = die.tag
        if tag == "DW_TAG_base_type":
            return BASE_TYPE_NAMES.get(attr_name(die), attr_name(die))
        if tag in ("DW_TAG_typedef", "DW_TAG_class_type", "DW_TAG_structure_type", "DW_TAG_union_type",
                   "DW_TAG_enumeration_type"):
            return attr_name(die)
        if tag == "DW_TAG_const_type":
            inner = self.name(target)
            return inner + " const" if inner.endswith("*") else "const " + inner
        if tag == "DW_TAG_volatile_type":
            return "volatile " + self.name(target)
        if tag == "DW_TAG_pointer_type":
            pointee = self.dies.get(target)
            if pointee is not None and pointee.tag == "DW_TAG_subroutine_type":
                return self.function(pointee, "(*)")
            if pointee is not None and pointee.tag == "DW_TAG_array_type":
                return self.array(pointee, "(*)")
            return self.name(target) + " *"
        if tag == "DW_TAG_reference_type":
            return self.name(target) + " &"
        if tag == "DW_TAG_rvalue_reference_type":
            return self.name(target) + " &&"
        if tag == "DW_TAG_array_type":
            return self.array(die, "")
        raise ValueError("type %s at 0x%x" % (tag, offset))

    def parameters(self, die):
        params = []
        for child in die.children:
            if child.tag == "DW_TAG_formal_parameter" and "DW_AT_artificial" not in child.attrs:
                params.append(self.name(attr_ref(child, "DW_AT_type")))
            elif child.tag == "DW_TAG_unspecified_parameters":
                params.append("...")
        return params

    def function(self, die, declarator):
        return "%s %s(%s)" % (self.name(attr_ref(die, "DW_AT_type")), declarator, ", ".join(self.parameters(die)))

    def array(self, die, declarator):
        bounds = ""
        for child in die.children:
            if child.tag == "DW_TAG_subrange_type":
                upper = attr_number(child, "DW_AT_upper_bound")
                count = attr_number(child, "DW_AT_count")
                bounds += "[%d]" % (count if count is not None else upper + 1)
        return "%s %s%s" % (self.name(attr_ref(die, "DW_AT_type")), declarator, bounds)


RECORD_TAGS = ("DW_TAG_class_type", "DW_TAG_structure_type", "DW_TAG_union_type")


def find_definition(dies, name):
    for die in dies.values():
        if die.tag in RECORD_TAGS and attr_name(die) == name and "DW_AT_declaration" not in die.attrs:
            return die
    return None


def resolve_record(dies, offset):
    """The definition of the record type at offset (through typedefs), or None."""
    die = dies.get(offset)
    while die is not None and die.tag == "DW_TAG_typedef":
        die = dies.get(attr_ref(die, "DW_AT_type"))
    if die is None or die.tag not in RECORD_TAGS:
        return None
    if "DW_AT_declaration" in die.attrs:
        return find_definition(dies, attr_name(die))
    return die


def own_virtuals(record, namer):
    slots = {}
    for child in record.children:
        if child.tag != "DW_TAG_subprogram" or "DW_AT_vtable_elem_location" not in child.attrs:
            continue
        this = next((c for c in child.children if c.tag == "DW_TAG_formal_parameter"), None)
        const = this is not None and namer.name(attr_ref(this, "DW_AT_type")).startswith("const ")
        name = attr_name(child)
        params = namer.parameters(child)
        slot = Slot(name, namer.name(attr_ref(child, "DW_AT_type")), params, const)
        slot.deleting = is_destructor_stand_in(name, params)
        slots[attr_number(child, "DW_AT_vtable_elem_location")] = slot
    return slots


def bases(record, dies):
    return [(resolve_record(dies, attr_ref(c, "DW_AT_type")), attr_number(c, "DW_AT_data_member_location"))
            for c in record.children if c.tag == "DW_TAG_inheritance"]


def is_polymorphic(record, dies):
    if any(c.tag == "DW_TAG_subprogram" and "DW_AT_vtable_elem_location" in c.attrs for c in record.children):
        return True
    return any(is_polymorphic(base, dies) for base, _ in bases(record, dies))


def vftables(record, dies, namer):
    """{subobject name: [Slot]} in GCC's layout; the primary table is named after the
    first polymorphic base at offset 0, as the modelled compiler names it."""
    own = own_virtuals(record, namer)
    polymorphic = [(b, off) for b, off in bases(record, dies) if is_polymorphic(b, dies)]
    tables = {}
    primary_name = attr_name(record)
    primary = []
    for base, offset in polymorphic:
        for subobject, slots in vftables(base, dies, namer).items():
            if offset == 0 and not primary:
                primary_name, primary = subobject, list(slots)
            else:
                tables[subobject] = list(slots)
    for index, slot in sorted(own.items()):
        # An override of a secondary base's member goes into that base's table.
        placed = False
        for subobject, slots in tables.items():
            for i, inherited in enumerate(slots):
                if inherited.key() == slot.key():
                    slots[i] = slot
                    placed = True
        if placed and not any(s.key() == slot.key() for s in primary):
            continue
        while len(primary) <= index:
            primary.append(None)
        primary[index] = slot
    if primary:
        tables[primary_name] = primary
    return tables


def fields(record, dies, namer, base_offset=0, prefix=""):
    rows = []
    for child in record.children:
        if child.tag == "DW_TAG_inheritance":
            base = resolve_record(dies, attr_ref(child, "DW_AT_type"))
            offset = base_offset + attr_number(child, "DW_AT_data_member_location")
            rows.append(("%d" % offset, "(base %s)" % attr_name(base)))
            rows.extend(fields(base, dies, namer, offset, prefix))
        elif child.tag == "DW_TAG_member" and "DW_AT_declaration" not in child.attrs:
            name = attr_name(child)
            if name.startswith("_vptr"):
                name = "(vfptr)"
                rows.append(("%d" % (base_offset + attr_number(child, "DW_AT_data_member_location")), name))
                continue
            type_name = normalize_type(namer.name(attr_ref(child, "DW_AT_type")))
            bit = attr_number(child, "DW_AT_data_bit_offset")
            if bit is not None:
                rows.append(("%d:%d" % (base_offset + bit // 8, bit % 8), prefix + name, type_name))
                continue
            offset = base_offset + (attr_number(child, "DW_AT_data_member_location") or 0)
            rows.append(("%d" % offset, prefix + name, type_name))
            nested = resolve_record(dies, attr_ref(child, "DW_AT_type"))
            if nested is not None:
                rows.extend(fields(nested, dies, namer, offset, prefix + name + "."))
    return rows


def parse_mingw(dwarf_text, classes):
    dies = parse_dwarf(dwarf_text)
    namer = TypeNamer(dies)
    layouts = {}
    for name in classes:
        record = find_definition(dies, name)
        if record is None:
            continue
        layout = Layout()
        layout.vftables = vftables(record, dies, namer)
        layout.fields = fields(record, dies, namer)
        layout.size = attr_number(record, "DW_AT_byte_size")
        layouts[name] = layout
    return layouts


# --- the comparison --------------------------------------------------------------------

def compare(name, modelled, built):
    problems = []
    if modelled is None or (modelled.size is None and not modelled.vftables):
        return ["clang's model dumped nothing for it"]
    if built is None:
        return ["the MinGW probe has no debug information for it"]
    if modelled.size != built.size:
        problems.append("sizeof: modelled %s, built %s" % (modelled.size, built.size))
    if modelled.fields != built.fields:
        for index in range(max(len(modelled.fields), len(built.fields))):
            a = modelled.fields[index] if index < len(modelled.fields) else None
            b = built.fields[index] if index < len(built.fields) else None
            if a != b:
                problems.append("field %d: modelled %s, built %s" % (index, a, b))
    if sorted(modelled.vftables) != sorted(built.vftables):
        problems.append("vftables: modelled %s, built %s" % (sorted(modelled.vftables), sorted(built.vftables)))
    for subobject in sorted(set(modelled.vftables) & set(built.vftables)):
        expected, actual = modelled.vftables[subobject], built.vftables[subobject]
        for index in range(max(len(expected), len(actual))):
            a = expected[index] if index < len(expected) else None
            b = actual[index] if index < len(actual) else None
            if a is None or b is None or a.key() != b.key():
                problems.append("%s slot %d: modelled %s, built %s" % (subobject, index, a, b))
    return problems


def check_sheet(rows, modelled):
    """The modelled vftables against the slot names and parameter counts of the facts."""
    problems = {}
    expected = {}
    for name, index, member, count in rows:
        expected.setdefault(name, {})[index] = (member, count)
    for name, slots in expected.items():
        layout = modelled.get(name)
        # A class with one vftable keeps it under its primary base's name when it has one.
        tables = layout.vftables if layout else {}
        table = tables.get(name) or (next(iter(tables.values())) if len(tables) == 1 else [])
        if len(table) != len(slots):
            problems.setdefault(name, []).append("the facts give %d slots, the model has %d" % (len(slots), len(table)))
        for index, (member, count) in sorted(slots.items()):
            slot = table[index] if index < len(table) else None
            actual = None if slot is None else ("~", count) if slot.deleting else (slot.name, len(slot.params))
            if actual != (member, count):
                problems.setdefault(name, []).append("slot %d: the facts give %s with %d parameters, the model has %s"
                                                     % (index, member, count, slot))
    return problems


def slot_count(layout):
    return sum(len(slots) for slots in layout.vftables.values())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--classes", required=True, help="layout_classes.h")
    parser.add_argument("--clang-dump", required=True, help="clang's -fdump-vtable-layouts/-fdump-record-layouts output")
    parser.add_argument("--objdump", required=True, help="MinGW's objdump")
    parser.add_argument("--probe-object", required=True, help="layout_probe.cpp as the MinGW build compiled it")
    parser.add_argument("--sheet-slots", required=True, help="sheet_slots.txt")
    args = parser.parse_args()

    with open(args.classes) as table:
        classes = re.findall(r"^LAYOUT_(?:CLASS|RECORD)\((\w+)", table.read(), re.M)
    with open(args.clang_dump) as dump:
        modelled = parse_clang(dump.read(), classes)
    dwarf = subprocess.run([args.objdump, "--dwarf=info", args.probe_object], check=True, capture_output=True,
                           text=True).stdout
    built = parse_mingw(dwarf, classes)
    with open(args.sheet_slots) as sheet:
        rows = [(f[0], int(f[1]), f[2], int(f[3])) for f in (line.split() for line in sheet if not line.startswith("#"))]
    against_sheet = check_sheet(rows, modelled)

    failed = False
    for name in classes:
        problems = compare(name, modelled.get(name), built.get(name)) + against_sheet.get(name, [])
        if problems:
            failed = True
            print("%s: DIFFERS" % name)
            for problem in problems:
                print("  " + problem)
        else:
            layout = built[name]
            print("%s: agree (%d slots, %d fields, sizeof %d)" % (name, slot_count(layout), len(layout.fields),
                                                                   layout.size))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
