"""Method-table prototypes read from the C++ headers, so that the hostile
sweep can call every slot of every published table by number.

A table is declared in one of three ways: a plain `struct X_table` (possibly
extending a base table, a template, or an alias of another), a macro that
expands to such a struct (`VORN_ARRAY_STRUCT` and the like), or a service
declared from its list of export methods (`VORN_DECLARE_SERVICE`). Binding
tables are known by their three leading slots only: the export slots behind
them take raw native values and are never called with Python objects.

`tables()` maps a class name to its slots in table order; each slot is
`Slot(name, result, params, flagged)`, kinds as in `KINDS` below, `raw` for a
native address and `unknown` where the header does not say."""
import functools
import re
from typing import NamedTuple

from . import REPO

SOURCES = [REPO / "src" / "vorn", REPO / "src" / "vexlib"]


class Slot(NamedTuple):
    name: str
    result: str
    params: tuple  # kinds after self (and before the dispatch flag)
    flagged: bool


KINDS = {"PyObject*": "obj", "int32_t": "i32", "int": "i32", "int64_t": "i64", "double": "f64",
         "char": "chr", "bool": "bool", "Py_ssize_t": "ssize", "float": "f32", "void": "void"}

_SERVICE_BASE = [Slot(n, "obj", (), True)
                 for n in ("initialize", "deinitialize", "_load_required_services")]
_BINDING_BASE = [Slot(n, "obj", (), True)
                 for n in ("initialize", "deinitialize", "_initialize_function_pointers")]


def _clean(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return text.replace("\\\n", " ")


def _split_args(text):
    """Top-level comma split (angle brackets and parentheses nest)."""
    out, depth, cur = [], 0, ""
    for ch in text:
        if ch in "<([":
            depth += 1
        elif ch in ">)]":
            depth -= 1
        if ch == "," and depth == 0:
            out.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        out.append(cur.strip())
    return out


def _kind(ctype, structs):
    ctype = ctype.replace("const ", "").strip()
    if ctype in KINDS:
        return KINDS[ctype]
    if ctype.endswith("*"):
        base = ctype[:-1].strip()
        if base in structs:
            return "typed:" + base
        return "raw"
    return "unknown"


def _parse_field(ret, params, structs):
    parts = _split_args(params)
    types = [re.sub(r"\s+\w+$", "", p) if re.search(r"[\w*]\s+\w+$", p) else p for p in parts]
    names = [p.split()[-1] if re.search(r"[\w*]\s+\w+$", p) else "" for p in parts]
    types, names = types[1:], names[1:]  # self
    flagged = bool(types) and types[-1].strip() == "int" and names[-1] in ("", "skip_dispatch")
    if flagged:
        types = types[:-1]
    return Slot("", _kind(ret, structs), tuple(_kind(t, structs) for t in types), flagged)


_FIELD = re.compile(r"([\w:]+(?:\s*\*)?)\s*\(\s*\*\s*(\w+)\s*\)\s*\(([^;]*?)\)\s*;")
_STRUCT = re.compile(r"(?:template\s*<[^>]*>\s*)?struct\s+(\w+)_table\s*(?::\s*([^{]+?))?\s*\{(.*?)\}\s*;",
                     re.S)


def _param_alias(name, aliases, param_kinds, structs, depth=0):
    """The kind of a parameter alias such as `sat_key` (`using sat_key =
    vorn::svc::key<N, &SatKey_Type, SatKey>`); None when it takes no Python
    argument (an output)."""
    if name not in aliases or depth > 4:
        return "unknown"
    target = aliases[name]
    head = target.split("<")[0].split("::")[-1].strip()
    args = _split_args(target[target.index("<") + 1:target.rindex(">")]) if "<" in target else []
    if head in aliases:
        return _param_alias(head, aliases, param_kinds, structs, depth + 1)
    python, base = param_kinds.get(head, (None, None))
    if python is None:
        return "unknown"
    if not python:
        return None
    if base == "text":
        return "obj"
    if base == "typed":
        known = [a.strip() for a in args if re.fullmatch(r"[A-Z_]\w+", a.strip()) and a.strip() != "N"]
        types = [m for a in args for m in re.findall(r"&(\w+)_Type", a)]
        cls = known[-1] if known else (types[-1] if types else head)
        return "typed:" + cls
    return "unknown"


def _service_slot(entry, structs, aliases, param_kinds):
    """One `M(C, Export, kind, params...)` entry of a service's method list."""
    args = _split_args(entry)
    name, kind, params = args[1], args[2], args[3:]
    kinds = []
    for p in params:
        head = p.split("<")[0].strip()
        if head in ("i32", "i64", "f64", "chr"):
            kinds.append({"i32": "i32", "i64": "i64", "f64": "f64", "chr": "chr"}[head])
        elif head == "text":
            kinds.append("obj")
        elif head in ("text_out", "stripped_text_out", "out"):
            continue
        elif head == "object":
            cls = _split_args(p[p.index("<") + 1:p.rindex(">")])
            ptr = cls[2].rstrip("*").strip() if len(cls) > 2 else ""
            kinds.append("typed:" + ptr if ptr in structs else "obj" if not ptr or ptr == "PyObject" else "unknown")
        else:
            kind_of = _param_alias(head.split("::")[-1], aliases, param_kinds, structs)
            if kind_of is not None:
                kinds.append(kind_of)
            elif kind_of is None and head.split("::")[-1] not in aliases:
                kinds.append("unknown")
    if kind == "status":
        result = "i32"
    elif kind.startswith("value<"):
        result = KINDS.get(kind[6:-1].strip(), "unknown")
    elif kind.startswith("own<"):
        inner = kind[4:]
        m = re.match(r"\s*(?:vorn::)?(raising_result|unraisable_result)<\s*([\w:]+)", inner)
        result = KINDS.get(m.group(2), "unknown") if m else "obj"
    else:
        result = "obj"
    return Slot(name, result, tuple(kinds), True)


def _expand_entries(macro, defines, depth=0):
    """The M(...) entries of a method-list macro, through nested lists."""
    if depth > 8 or macro not in defines:
        return []
    params, body = defines[macro]
    entries = []
    i = 0
    while i < len(body):
        m = re.compile(r"\b(M|VORN_\w+)\s*\(").search(body, i)
        if not m:
            break
        start = m.end()
        depth_p, j = 1, start
        while depth_p and j < len(body):
            depth_p += {"(": 1, ")": -1}.get(body[j], 0)
            j += 1
        inner = body[start:j - 1]
        if m.group(1) == "M":
            entries.append(inner)
        else:
            sub = m.group(1)
            args = _split_args(inner)
            sub_params, sub_body = defines.get(sub, ([], ""))
            text = sub_body
            for p, a in zip(sub_params, args):
                text = re.sub(r"\b%s\b" % re.escape(p), a, text)
            defines_local = dict(defines)
            defines_local["__inline__"] = ([], text)
            entries += _expand_entries("__inline__", defines_local, depth + 1)
        i = j
    return entries


@functools.lru_cache(None)
def tables():
    texts = [_clean(p.read_text()) for d in SOURCES for p in sorted(d.rglob("*.[ch]pp"))]
    defines = {}
    for t in texts:
        for m in re.finditer(r"#\s*define\s+(\w+)\(([^)]*)\)([^\n]*)", t):
            defines[m.group(1)] = ([a.strip() for a in m.group(2).split(",")], m.group(3))
    # Macros that declare a table struct, expanded where they are used.
    expanded = []
    for t in texts:
        for name, (params, body) in defines.items():
            if "_table" not in body or "struct" not in body or name.startswith("VORN_DECLARE_BINDING"):
                continue
            for m in re.finditer(r"^\s*%s\(([^)]*)\)" % name, t, re.M):
                text = body
                for p, a in zip(params, _split_args(m.group(1))):
                    text = re.sub(r"\b%s\b" % re.escape(p), a, text)
                expanded.append(text.replace("##", ""))
    all_text = "\n".join(texts + expanded)
    structs = set(re.findall(r"struct\s+(\w+)\s*\{", all_text))
    structs |= set(re.findall(r"struct\s+(\w+)\s*:", all_text))

    # Parameter kinds of the service frame and their aliases.
    param_kinds = {}
    for m in re.finditer(r"struct\s+(\w+)\s*(:\s*(?:vorn::)?(typed_arg|text_arg|arg)\b)?[^;{]*\{((?:(?!struct\b).){0,600}?)"
                         r"python\s*=\s*(true|false)", all_text, re.S):
        base = {"typed_arg": "typed", "text_arg": "text"}.get(m.group(3) or "", "number")
        param_kinds.setdefault(m.group(1), (m.group(5) == "true", base))
    aliases = {}
    for m in re.finditer(r"using\s+(\w+)\s*=\s*((?:[\w:]+)\s*<[^;]*>)\s*;", all_text):
        aliases.setdefault(m.group(1), m.group(2))

    found = {}
    bases = {}
    for m in _STRUCT.finditer(all_text):
        name, base, body = m.group(1), (m.group(2) or "").strip(), m.group(3)
        if "##" in name or "Class" == name:
            continue
        using = dict(re.findall(r"using\s+(\w+)\s*=\s*(\w+)\s*;", body))
        slots = []
        for f in _FIELD.finditer(body):
            params = f.group(3)
            for alias, real in using.items():
                params = re.sub(r"\b%s\s*\*" % alias, real + "*", params)
            s = _parse_field(f.group(1), params, structs)
            slots.append(s._replace(name=f.group(2)))
        found[name] = slots
        bases[name] = base
    for name, base in bases.items():
        if "service_table" in base:
            found[name] = _SERVICE_BASE + found[name]
        elif "binding_table" in base:
            found[name] = _BINDING_BASE + found[name]
        elif base:
            b = re.sub(r"<.*", "", base.replace("vorn::", "")).replace("_table", "")
            found[name] = found.get(b, [Slot("?", "unknown", ("unknown",), False)]) + found[name]
    for alias, real in re.findall(r"using\s+(\w+)_table\s*=\s*(\w+)_table\b", all_text):
        if real in found:
            found.setdefault(alias, found[real])
    for m in re.finditer(r"VORN_DECLARE_SERVICE\(\s*(\w+)\s*,[^,]+,[^,]+,\s*(\w+)\s*\)", all_text):
        cls, methods = m.groups()
        if cls not in found:
            found[cls] = _SERVICE_BASE + [_service_slot(e, structs, aliases, param_kinds)
                                          for e in _expand_entries(methods, defines)]
    for cls in re.findall(r"VORN_DECLARE_BINDING\(\s*(\w+)\s*,", all_text):
        found.setdefault(cls, list(_BINDING_BASE))
    return found
