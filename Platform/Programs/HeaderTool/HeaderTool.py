#!/usr/bin/env python3
"""The header tool: reads the reflection markup of a module's headers (UCLASS, USTRUCT, UENUM, UPROPERTY,
UFUNCTION, GENERATED_BODY, DECLARE_DYNAMIC_MULTICAST_DELEGATE) and writes, per header, the
"<Name>.generated.h" that the header includes last and the "<Name>.gen.cpp" that builds its class, struct,
enum and function objects and the native thunks of its functions.

Usage: HeaderTool.py --module <Module> --out <dir> <header>...
"""

import argparse
import os
import re
import sys

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


class HeaderError(Exception):
    pass


# ---- text helpers ---------------------------------------------------------------------------------------------

def strip_comments(text):
    """Blanks out comments and string contents' comment look-alikes, keeping every line break."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            quote = c
            j = i + 1
            while j < n and text[j] != quote:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def blank_preprocessor(text):
    lines = text.split("\n")
    for k, line in enumerate(lines):
        if line.lstrip().startswith("#"):
            lines[k] = ""
    return "\n".join(lines)


def match_close(text, start, open_ch, close_ch):
    """Index of the bracket closing the one at text[start]."""
    depth = 0
    i = start
    while i < len(text):
        c = text[i]
        if c == '"' or c == "'":
            q = c
            i += 1
            while i < len(text) and text[i] != q:
                i += 2 if text[i] == "\\" else 1
        elif c == open_ch:
            depth += 1
        elif c == close_ch:
            depth -= 1
            if depth == 0:
                return i
        i += 1
    raise HeaderError("unbalanced %s" % open_ch)


def split_top(text, sep=","):
    """Splits at separators outside (), <>, {}, [] and quotes."""
    parts, depth, cur, i = [], 0, [], 0
    while i < len(text):
        c = text[i]
        if c == '"':
            j = i + 1
            while j < len(text) and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            cur.append(text[i:j + 1])
            i = j + 1
            continue
        if c in "(<{[":
            depth += 1
        elif c in ")>}]":
            depth -= 1
        if c == sep and depth == 0:
            parts.append("".join(cur).strip())
            cur = []
        else:
            cur.append(c)
        i += 1
    tail = "".join(cur).strip()
    if tail or parts:
        parts.append(tail)
    return [p for p in parts if p != ""]


def parse_specifiers(text):
    """'config=Engine, defaultconfig, meta=(A="b")' -> (keys, {key: value}, {meta})."""
    keys, values, meta = [], {}, {}
    for item in split_top(text):
        if "=" in item:
            key, value = item.split("=", 1)
            key, value = key.strip(), value.strip()
            if key.lower() == "meta":
                inner = value[1:-1] if value.startswith("(") else value
                for m in split_top(inner):
                    if "=" in m:
                        mk, mv = m.split("=", 1)
                        meta[mk.strip()] = mv.strip().strip('"')
                    else:
                        meta[m.strip()] = "true"
                continue
            keys.append(key)
            values[key.lower()] = value.strip('"')
        else:
            keys.append(item)
    return keys, values, meta


def cpp_string(s):
    return 'TEXT("%s")' % s.replace("\\", "\\\\").replace('"', '\\"')


def specifier_list(keys):
    return "{" + ", ".join(cpp_string(k) for k in keys) + "}"


def meta_list(meta):
    return "{" + ", ".join("{%s, %s}" % (cpp_string(k), cpp_string(v)) for k, v in meta.items()) + "}"


def strip_prefix(name):
    if len(name) > 1 and name[0] in "UAFIE" and name[1].isupper():
        return name[1:]
    return name


def normalize_type(t):
    t = re.sub(r"\s+", " ", t).strip()
    t = re.sub(r"\s*([<>,*&])\s*", r"\1", t)
    t = t.replace(">>", "> >") if False else t
    return t


# ---- the model ------------------------------------------------------------------------------------------------

class Property:
    def __init__(self, name, cpp_type, keys, values, meta, access, line):
        self.name, self.cpp_type, self.keys, self.values, self.meta = name, cpp_type, keys, values, meta
        self.access, self.line = access, line


class Param:
    def __init__(self, name, cpp_type, is_const, is_ref, has_default, default=None):
        self.name, self.cpp_type, self.is_const, self.is_ref, self.has_default = name, cpp_type, is_const, is_ref, has_default
        self.default = default


def default_text(expr):
    """A C++ default argument as the text form reflection imports ("CPP_Default_" metadata)."""
    e = expr.strip()
    m = re.match(r'^TEXT\s*\(\s*"(.*)"\s*\)$', e) or re.match(r'^"(.*)"$', e)
    if m:
        return m.group(1)
    if e in ("nullptr", "NULL"):
        return "None"
    m = re.match(r"^[\w:]*::(\w+)$", e)
    if m:
        return m.group(1)
    m = re.match(r"^(-?[0-9.]+(?:[eE][-+]?[0-9]+)?)[fF]?$", e)
    if m:
        return m.group(1)
    if e in ("true", "false"):
        return e
    m = re.match(r"^F\w+\s*\(\s*\)$", e)
    if m:
        return None
    return e


class Function:
    def __init__(self, name, ret, params, keys, values, meta, access, is_static, is_virtual, is_const, line):
        self.name, self.ret, self.params = name, ret, params
        self.keys, self.values, self.meta = keys, values, meta
        self.access, self.is_static, self.is_virtual, self.is_const, self.line = access, is_static, is_virtual, is_const, line
        self.ret_const = False


class Delegate:
    def __init__(self, name, params, line, owner=None):
        self.name, self.params, self.line, self.owner = name, params, line, owner


class Record:
    """A UCLASS or USTRUCT."""

    def __init__(self, kind, name, base, keys, values, meta, line):
        self.kind, self.name, self.base = kind, name, base
        self.keys, self.values, self.meta, self.line = keys, values, meta, line
        self.props, self.funcs, self.delegates = [], [], []
        self.body_line = None
        self.has_initializer_ctor = False


class Enum:
    def __init__(self, name, underlying, entries, keys, is_class, line):
        self.name, self.underlying, self.entries, self.keys, self.is_class, self.line = name, underlying, entries, keys, is_class, line


# ---- parsing --------------------------------------------------------------------------------------------------

MACRO_RE = re.compile(r"\b(UCLASS|USTRUCT|UENUM|DECLARE_DYNAMIC_MULTICAST_DELEGATE(?:_OneParam|_TwoParams|_ThreeParams)?)\s*\(")


def line_of(text, pos):
    return text.count("\n", 0, pos) + 1


def parse_delegate_args(args):
    parts = split_top(args)
    name = parts[0]
    params = []
    rest = parts[1:]
    for k in range(0, len(rest) - 1, 2):
        t = rest[k].strip()
        is_const = t.startswith("const ")
        is_ref = t.endswith("&")
        bare = normalize_type(t.replace("const ", "").rstrip("&").strip())
        params.append(Param(rest[k + 1].strip(), bare, is_const, is_ref, False))
    return name, params


def parse_header(text):
    text = blank_preprocessor(strip_comments(text))
    records, enums, delegates = [], [], []
    pos = 0
    while True:
        m = MACRO_RE.search(text, pos)
        if not m:
            break
        macro = m.group(1)
        open_paren = m.end() - 1
        close = match_close(text, open_paren, "(", ")")
        args = text[open_paren + 1:close]
        line = line_of(text, m.start())
        pos = close + 1
        if macro.startswith("DECLARE_DYNAMIC"):
            name, params = parse_delegate_args(args)
            delegates.append(Delegate(name, params, line))
            continue
        keys, values, meta = parse_specifiers(args)
        if macro == "UENUM":
            em = re.compile(r"\s*enum\s+(class\s+)?([A-Za-z_]\w*)\s*(?::\s*([\w:]+))?\s*\{").match(text, pos)
            if not em:
                raise HeaderError("line %d: UENUM must be followed by an enum" % line)
            brace = em.end() - 1
            end = match_close(text, brace, "{", "}")
            entries, value = [], 0
            for item in split_top(text[brace + 1:end]):
                item = re.sub(r"UMETA\s*\(.*\)", "", item, flags=re.S).strip()
                if not item:
                    continue
                if "=" in item:
                    ename, expr = item.split("=", 1)
                    ename = ename.strip()
                    expr = expr.strip()
                    try:
                        value = int(expr, 0)
                    except ValueError:
                        known = dict(entries)
                        if expr in known:
                            value = known[expr]
                        else:
                            raise HeaderError("line %d: enumerator value %s is not a number" % (line, expr))
                else:
                    ename = item
                entries.append((ename, value))
                value += 1
            enums.append(Enum(em.group(2), em.group(3) or "int32", entries, keys, bool(em.group(1)), line))
            pos = end + 1
            continue
        kind = "class" if macro == "UCLASS" else "struct"
        rm = re.compile(r"\s*(class|struct)\s+(?:alignas\([^)]*\)\s*)?(?:([A-Z0-9_]+_API)\s+)?([A-Za-z_]\w*)\s*(?:final\s*)?(?::([^{]*))?\{").match(text, pos)
        if not rm:
            raise HeaderError("line %d: %s must be followed by a %s" % (line, macro, kind))
        name = rm.group(3)
        base = None
        if rm.group(4):
            first = split_top(rm.group(4))[0]
            base = re.sub(r"\b(public|protected|private|virtual)\b", "", first).strip()
        rec = Record(kind, name, base, keys, values, meta, line)
        brace = rm.end() - 1
        end = match_close(text, brace, "{", "}")
        parse_body(text, brace + 1, end, rec, delegates)
        records.append(rec)
        pos = end + 1
    return records, enums, delegates


BODY_RE = re.compile(r"\b(UPROPERTY|UFUNCTION|GENERATED_BODY|GENERATED_UCLASS_BODY|GENERATED_USTRUCT_BODY|"
                     r"DECLARE_DYNAMIC_MULTICAST_DELEGATE(?:_OneParam|_TwoParams|_ThreeParams)?|public|protected|private)\b")


def read_declaration(text, pos, end, allow_body):
    """Reads from pos to the ';' ending a declaration (skipping a function body when allowed)."""
    i = pos
    depth = 0
    while i < end:
        c = text[i]
        if c in "(<[":
            depth += 1
        elif c in ")>]":
            depth -= 1
        elif c == "{":
            if allow_body and depth == 0:
                close = match_close(text, i, "{", "}")
                return text[pos:i], close + 1
            close = match_close(text, i, "{", "}")
            i = close
        elif c == ";" and depth <= 0:
            return text[pos:i], i + 1
        i += 1
    raise HeaderError("declaration without end")


def parse_body(text, start, end, rec, delegates):
    access = "private" if rec.kind == "class" else "public"
    pos = start
    depth_guard = start
    while True:
        m = BODY_RE.search(text, pos, end)
        if not m:
            break
        # Only members of this record: skip what lies inside nested braces.
        seg = text[depth_guard:m.start()]
        depth = 0
        k = depth_guard
        skip_to = None
        while k < m.start():
            if text[k] == "{":
                close = match_close(text, k, "{", "}")
                if close > m.start():
                    skip_to = close + 1
                    break
                k = close
            k += 1
        if skip_to is not None:
            pos = skip_to
            depth_guard = skip_to
            continue
        word = m.group(1)
        line = line_of(text, m.start())
        if word in ("public", "protected", "private"):
            after = text[m.end():m.end() + 3].lstrip()
            if after.startswith(":") and not after.startswith("::"):
                access = word
            pos = m.end()
            continue
        if word.startswith("GENERATED"):
            rec.body_line = line
            pos = text.index(")", m.end()) + 1
            continue
        open_paren = text.index("(", m.end() - 1)
        close = match_close(text, open_paren, "(", ")")
        args = text[open_paren + 1:close]
        if word.startswith("DECLARE_DYNAMIC"):
            name, params = parse_delegate_args(args)
            delegates.append(Delegate(name, params, line, owner=rec.name))
            pos = close + 1
            continue
        keys, values, meta = parse_specifiers(args)
        if word == "UPROPERTY":
            decl, pos = read_declaration(text, close + 1, end, False)
            rec.props.append(parse_property(decl, keys, values, meta, access, line))
        else:
            decl, pos = read_declaration(text, close + 1, end, True)
            rec.funcs.append(parse_function(decl, keys, values, meta, access, line))
        depth_guard = pos
    ctor = re.compile(r"\b%s\s*\(\s*const\s+FObjectInitializer\s*&" % re.escape(rec.name))
    rec.has_initializer_ctor = bool(ctor.search(text, start, end))


def parse_property(decl, keys, values, meta, access, line):
    decl = decl.strip()
    # Drop an initializer: "= value" or "{value}".
    eq = split_top(decl, "=")
    decl = eq[0] if eq else decl
    brace = decl.find("{")
    if brace >= 0:
        decl = decl[:brace]
    decl = re.sub(r"\bmutable\b", "", decl).strip()
    if ":" in decl and not "::" in decl.split(":")[-1]:
        raise HeaderError("line %d: bit-field properties are not supported" % line)
    m = re.search(r"([A-Za-z_]\w*)\s*$", decl)
    if not m:
        raise HeaderError("line %d: cannot read property" % line)
    return Property(m.group(1), normalize_type(decl[:m.start()]), keys, values, meta, access, line)


def parse_param(text):
    text = re.sub(r"UPARAM\s*\([^)]*\)", "", text).strip()
    has_default = False
    default = None
    parts = split_top(text, "=")
    if len(parts) > 1:
        has_default = True
        default = default_text(parts[1])
        text = parts[0].strip()
    m = re.search(r"([A-Za-z_]\w*)\s*$", text)
    type_text = text[:m.start()].strip()
    is_const = bool(re.match(r"const\b", type_text))
    is_ref = type_text.endswith("&")
    bare = type_text
    if is_const:
        bare = bare[len("const"):].strip()
    bare = bare.rstrip("&").strip()
    return Param(m.group(1), normalize_type(bare), is_const, is_ref, has_default, default)


def parse_function(decl, keys, values, meta, access, line):
    decl = " ".join(decl.split())
    open_paren = decl.index("(")
    close = match_close(decl, open_paren, "(", ")")
    head, params_text, tail = decl[:open_paren].strip(), decl[open_paren + 1:close], decl[close + 1:]
    words = head.split(" ")
    is_static = "static" in words
    is_virtual = "virtual" in words
    skip = {"static", "virtual", "inline", "FORCEINLINE", "explicit", "constexpr"}
    words = [w for w in words if w not in skip and not w.endswith("_API")]
    head = " ".join(words)
    m = re.search(r"([A-Za-z_]\w*)\s*$", head)
    name = m.group(1)
    ret = head[:m.start()].strip()
    ret_const = bool(re.match(r"const\b", ret))
    if ret_const:
        ret = ret[len("const"):].strip()
    params = [parse_param(p) for p in split_top(params_text) if p.strip() and p.strip() != "void"]
    for p in params:
        if p.default is not None:
            meta["CPP_Default_" + p.name] = p.default
    f = Function(name, normalize_type(ret), params, keys, values, meta, access, is_static, is_virtual,
                 bool(re.search(r"\bconst\b", tail)), line)
    f.ret_const = ret_const
    return f


# ---- code generation ------------------------------------------------------------------------------------------

class Generator:
    def __init__(self, module, header, records, enums, delegates):
        self.module, self.header = module, header
        self.records, self.enums, self.delegates = records, enums, delegates
        self.package = "/Script/" + module
        self.base = os.path.splitext(os.path.basename(header))[0]
        self.file_id = "FID_" + re.sub(r"\W", "_", module + "_" + self.base)
        self.delegate_names = {d.name for d in delegates}

    def include_path(self):
        path = self.header.replace("\\", "/")
        for marker in ("/Public/", "/Private/", "/Classes/", "/Tests/"):
            if marker in path:
                return path.split(marker, 1)[1]
        return os.path.basename(path)

    def qualified(self, t, owner):
        """Names of delegates declared inside a class are written with the class."""
        for d in self.delegates:
            if d.owner and re.search(r"\b%s\b" % d.name, t) and not t.startswith(d.owner + "::"):
                t = re.sub(r"\b%s\b" % d.name, "%s::%s" % (d.owner, d.name), t)
        return t

    def property_expr(self, cpp_type, name, offset, flags, keys=(), owner=None, force_delegate=False):
        t = cpp_type
        m = re.match(r"^TArray<(.*)>$", t)
        if m:
            inner = self.property_expr(m.group(1).strip(), name, "0", "CPF_None", (), owner)
            return "UE::Reflection::MakeArrayProperty<%s>(%s, %s, %s, %s)" % (
                self.qualified(t, owner), cpp_string(name), offset, flags, inner)
        m = re.match(r"^TObjectPtr<(\w+)>$", t)
        if m:
            return "UE::Reflection::MakeObjectProperty<%s>(%s, %s, %s, %s)" % (t, cpp_string(name), offset, flags, cpp_string(strip_prefix(m.group(1))))
        m = re.match(r"^(?:class\s+)?(\w+)\*$", t)
        if m:
            return "UE::Reflection::MakeObjectProperty<%s*>(%s, %s, %s, %s)" % (m.group(1), cpp_string(name), offset, flags, cpp_string(strip_prefix(m.group(1))))
        m = re.match(r"^TWeakObjectPtr<(\w+)>$", t)
        if m:
            return "UE::Reflection::MakeWeakObjectProperty<%s>(%s, %s, %s, %s)" % (t, cpp_string(name), offset, flags, cpp_string(strip_prefix(m.group(1))))
        bare = t.split("::")[-1]
        if force_delegate or bare in self.delegate_names or "BlueprintAssignable" in keys:
            return "UE::Reflection::MakeMulticastDelegateProperty<%s>(%s, %s, %s, %s)" % (
                self.qualified(t, owner), cpp_string(name), offset, flags, cpp_string(strip_prefix(bare) + "__DelegateSignature"))
        return "UE::Reflection::MakeValueProperty<%s>(%s, %s, %s)" % (self.qualified(t, owner), cpp_string(name), offset, flags)

    @staticmethod
    def member_flags(p):
        flags = []
        k = set(p.keys)
        if "EditAnywhere" in k or "EditDefaultsOnly" in k or "EditInstanceOnly" in k:
            flags.append("CPF_Edit")
        if "EditDefaultsOnly" in k:
            flags.append("CPF_DisableEditOnInstance")
        if "EditInstanceOnly" in k:
            flags.append("CPF_DisableEditOnTemplate")
        if "VisibleAnywhere" in k or "VisibleDefaultsOnly" in k or "VisibleInstanceOnly" in k:
            flags += ["CPF_Edit", "CPF_EditConst"]
        if "BlueprintReadWrite" in k:
            flags.append("CPF_BlueprintVisible")
        if "BlueprintReadOnly" in k:
            flags += ["CPF_BlueprintVisible", "CPF_BlueprintReadOnly"]
        if "BlueprintAssignable" in k:
            flags.append("CPF_BlueprintAssignable")
        if "BlueprintCallable" in k:
            flags.append("CPF_BlueprintCallable")
        if "Config" in k or "config" in k:
            flags.append("CPF_Config")
        if "GlobalConfig" in k:
            flags += ["CPF_Config", "CPF_GlobalConfig"]
        if "Transient" in k:
            flags.append("CPF_Transient")
        if "Instanced" in k:
            flags.append("CPF_InstancedReference")
        flags.append({"public": "CPF_NativeAccessSpecifierPublic", "protected": "CPF_NativeAccessSpecifierProtected",
                      "private": "CPF_NativeAccessSpecifierPrivate"}[p.access])
        return "EPropertyFlags(" + " | ".join(flags) + ")"

    @staticmethod
    def is_container(t):
        return bool(re.match(r"^(TArray|TMap|TSet)<", t))

    def param_flags(self, p):
        flags = ["CPF_Parm"]
        if p.is_ref and not p.is_const:
            flags += ["CPF_OutParm", "CPF_ReferenceParm"]
        elif p.is_ref and p.is_const:
            flags.append("CPF_ConstParm")
            if self.is_container(p.cpp_type):
                flags.append("CPF_ReferenceParm")
        elif p.is_const:
            flags.append("CPF_ConstParm")
        return "EPropertyFlags(" + " | ".join(flags) + ")"

    def function_flags(self, f):
        flags = ["FUNC_Native"]
        k = set(f.keys)
        flags.append({"public": "FUNC_Public", "protected": "FUNC_Protected", "private": "FUNC_Private"}[f.access])
        if f.is_static:
            flags.append("FUNC_Static")
        if not f.is_virtual:
            flags.append("FUNC_Final")
        if "BlueprintCallable" in k or "BlueprintPure" in k:
            flags.append("FUNC_BlueprintCallable")
        if "BlueprintPure" in k:
            flags.append("FUNC_BlueprintPure")
        if "Exec" in k:
            flags.append("FUNC_Exec")
        if f.is_const:
            flags.append("FUNC_Const")
        if any(p.is_ref and (not p.is_const or self.is_container(p.cpp_type)) for p in f.params):
            flags.append("FUNC_HasOutParms")
        if any(p.has_default for p in f.params):
            flags.append("FUNC_HasDefaults")
        return "EFunctionFlags(" + " | ".join(flags) + ")"

    # -- generated.h

    def generated_h(self):
        out = ["// Generated by the header tool from %s. Do not edit." % os.path.basename(self.header),
               '#include "UObject/GeneratedCppIncludes.h"', "",
               "#ifdef CURRENT_FILE_ID", "#undef CURRENT_FILE_ID", "#endif",
               "#define CURRENT_FILE_ID %s" % self.file_id, ""]
        for e in self.enums:
            # An opaque declaration, since this file is included before the enumeration is defined.
            if e.is_class:
                out.append("enum class %s : %s;" % (e.name, e.underlying))
            out.append("template <> UEnum* StaticEnum<%s>();" % e.name)
        for d in self.delegates:
            if not d.owner:
                out.append("UFunction* Z_Construct_UDelegateFunction_%s();" % d.name)
        for rec in self.records:
            if rec.body_line is None:
                raise HeaderError("%s has no GENERATED_BODY()" % rec.name)
            lines = []
            if rec.kind == "class":
                lines.append("public:")
                lines.append("using Super = %s;" % rec.base)
                lines.append("using ThisClass = %s;" % rec.name)
                lines.append("static UClass* StaticClass();")
                lines.append("static const TCHAR* StaticPackage() { return TEXT(\"%s\"); }" % self.package)
                for f in rec.funcs:
                    lines.append("DECLARE_FUNCTION(exec%s);" % f.name)
                lines.append("friend struct Z_Construct_UClass_%s_Statics;" % rec.name)
                lines.append("template <typename ZT> friend UObject* UE::Reflection::DefaultConstruct();")
                lines.append("template <typename ZT> friend UObject* UE::Reflection::InitializerConstruct();")
                lines.append("public:")
            else:
                lines.append("public:")
                if rec.base:
                    lines.append("using Super = %s;" % rec.base)
                lines.append("static UScriptStruct* StaticStruct();")
                lines.append("friend struct Z_Construct_UScriptStruct_%s_Statics;" % rec.name)
            out.append("#define %s_%d_GENERATED_BODY \\" % (self.file_id, rec.body_line))
            out.append(" \\\n".join("\t" + l for l in lines))
            out.append("")
        return "\n".join(out) + "\n"

    # -- gen.cpp

    def params_struct(self, rec, f):
        name = "Z_Params_%s_%s" % (rec.name, f.name)
        members = ["\t%s %s;" % (self.qualified(p.cpp_type, rec.name), p.name) for p in f.params]
        if f.ret and f.ret != "void":
            members.append("\t%s ReturnValue;" % self.qualified(f.ret, rec.name))
        if not members:
            return None, ""
        return name, "struct %s\n{\n%s\n};\n" % (name, "\n".join(members))

    def function_build(self, rec, f, parms):
        params = []
        for p in f.params:
            params.append("UE::Reflection::Describe(%s, %s, {})" % (
                self.property_expr(p.cpp_type, p.name, "STRUCT_OFFSET(%s, %s)" % (parms, p.name), self.param_flags(p), (), rec.name),
                cpp_string(p.cpp_type)))
        if f.ret and f.ret != "void":
            flags = "EPropertyFlags(CPF_Parm | CPF_OutParm | CPF_ReturnParm%s)" % (" | CPF_ConstParm" if f.ret_const else "")
            params.append("UE::Reflection::Describe(%s, %s, {})" % (
                self.property_expr(f.ret, "ReturnValue", "STRUCT_OFFSET(%s, ReturnValue)" % parms, flags, (), rec.name),
                cpp_string(("const " if f.ret_const else "") + f.ret)))
        size = "sizeof(%s)" % parms if parms else "0"
        align = "alignof(%s)" % parms if parms else "1"
        return ("\t\tUE::Reflection::ConstructFunction(Class, TEXT(\"%s\"), {%s, %s, &%s::exec%s, %s, %s, {%s}, %s, %s});"
                % (self.package, cpp_string(f.name), self.function_flags(f), rec.name, f.name, size, align,
                   ", ".join(params), specifier_list(f.keys), meta_list(f.meta)))

    def delegate_build(self, d, owner_expr):
        parms = "Z_Params_Delegate_%s" % d.name
        params = []
        for p in d.params:
            flags = "EPropertyFlags(CPF_Parm%s)" % (" | CPF_ConstParm" if p.is_const else "")
            params.append("UE::Reflection::Describe(%s, %s, {})" % (
                self.property_expr(p.cpp_type, p.name, "STRUCT_OFFSET(%s, %s)" % (parms, p.name), flags, (), d.owner),
                cpp_string(p.cpp_type)))
        size = "sizeof(%s)" % parms if d.params else "0"
        align = "alignof(%s)" % parms if d.params else "1"
        return ("UE::Reflection::ConstructFunction(%s, TEXT(\"%s\"), {%s, EFunctionFlags(FUNC_Public | FUNC_Delegate | FUNC_MulticastDelegate), nullptr, %s, %s, {%s}, {}, {}}, true)"
                % (owner_expr, self.package, cpp_string(strip_prefix(d.name) + "__DelegateSignature"), size, align, ", ".join(params)))

    def delegate_params_struct(self, d):
        if not d.params:
            return ""
        members = ["\t%s %s;" % (self.qualified(p.cpp_type, d.owner), p.name) for p in d.params]
        return "struct Z_Params_Delegate_%s\n{\n%s\n};\n" % (d.name, "\n".join(members))

    def thunk(self, rec, f, parms):
        args = ", ".join("P.%s" % p.name for p in f.params)
        callee = "%s::%s" % (rec.name, f.name) if f.is_static else "static_cast<%s*>(Context)->%s" % (rec.name, f.name)
        call = "%s(%s)" % (callee, args)
        body = []
        if parms:
            body.append("\tauto& P = *reinterpret_cast<%s*>(Stack.Locals);" % parms)
        if f.ret and f.ret != "void":
            body.append("\tP.ReturnValue = %s;" % call)
        else:
            body.append("\t%s;" % call)
        return "DEFINE_FUNCTION(%s::exec%s)\n{\n%s\n}\n" % (rec.name, f.name, "\n".join(body))

    def gen_cpp(self):
        out = ["// Generated by the header tool from %s. Do not edit." % os.path.basename(self.header),
               '#include "%s"' % self.include_path(),
               '#include "UObject/GeneratedCppIncludes.h"', "",
               "#if defined(__clang__) || defined(__GNUC__)",
               "#pragma GCC diagnostic ignored \"-Winvalid-offsetof\"",
               "#endif", ""]
        classes, structs, enums, sigs = [], [], [], []

        for e in self.enums:
            names = ", ".join("{%s, %d}" % (cpp_string(("%s::%s" % (e.name, n)) if e.is_class else n), v) for n, v in e.entries)
            max_value = (max(v for _, v in e.entries) + 1) if e.entries else 0
            max_name = ("%s::%s_MAX" % (e.name, e.name)) if e.is_class else ("%s_MAX" % e.name)
            names += (", " if names else "") + "{%s, %d}" % (cpp_string(max_name), max_value)
            out.append("template <> UEnum* StaticEnum<%s>()\n{\n\tstatic UEnum* Enum = UE::Reflection::ConstructEnum({TEXT(\"%s\"), %s, %s, UEnum::ECppForm::%s, int32(sizeof(%s)), {%s}, %s});\n\treturn Enum;\n}\n"
                       % (e.name, self.package, cpp_string(e.name), cpp_string(e.name),
                          "EnumClass" if e.is_class else "Regular", e.name, names, specifier_list(e.keys)))
            enums.append("&StaticEnum<%s>" % e.name)

        for d in self.delegates:
            out.append(self.delegate_params_struct(d))
            if not d.owner:
                out.append("UFunction* Z_Construct_UDelegateFunction_%s()\n{\n\tstatic UFunction* Signature = %s;\n\treturn Signature;\n}\n"
                           % (d.name, self.delegate_build(d, "nullptr")))
                sigs.append("&Z_Construct_UDelegateFunction_%s" % d.name)

        for rec in self.records:
            if rec.kind == "struct":
                build = []
                for p in rec.props:
                    build.append("\t\tStruct->AddProperty(UE::Reflection::Describe(%s, %s, %s, %s));" % (
                        self.property_expr(p.cpp_type, p.name, "STRUCT_OFFSET(%s, %s)" % (rec.name, p.name), self.member_flags(p), p.keys, rec.name),
                        cpp_string(p.cpp_type), specifier_list(p.keys), meta_list(p.meta)))
                out.append("struct Z_Construct_UScriptStruct_%s_Statics\n{\n\tstatic void Build(UScriptStruct* Struct)\n\t{\n%s\n\t}\n};\n"
                           % (rec.name, "\n".join(build) if build else "\t\t(void)Struct;"))
                super_expr = "[]() -> UScriptStruct* { return %s::StaticStruct(); }" % rec.base if rec.base else "nullptr"
                out.append("UScriptStruct* %s::StaticStruct()\n{\n\tstatic UScriptStruct* Struct = UE::Reflection::ConstructStruct({TEXT(\"%s\"), %s, %s, FPropertyValueOps::Make<%s>(), &Z_Construct_UScriptStruct_%s_Statics::Build, %s});\n\treturn Struct;\n}\n"
                           % (rec.name, self.package, cpp_string(strip_prefix(rec.name)), super_expr, rec.name, rec.name, specifier_list(rec.keys)))
                structs.append("&%s::StaticStruct" % rec.name)
                continue

            build = []
            for f in rec.funcs:
                parms, decl = self.params_struct(rec, f)
                if decl:
                    out.append(decl)
                out.append(self.thunk(rec, f, parms))
                build.append(self.function_build(rec, f, parms))
            for p in rec.props:
                build.append("\t\tClass->AddProperty(UE::Reflection::Describe(%s, %s, %s, %s));" % (
                    self.property_expr(p.cpp_type, p.name, "STRUCT_OFFSET(%s, %s)" % (rec.name, p.name), self.member_flags(p), p.keys, rec.name),
                    cpp_string(p.cpp_type), specifier_list(p.keys), meta_list(p.meta)))
            for d in self.delegates:
                if d.owner == rec.name:
                    build.append("\t\t%s;" % self.delegate_build(d, "Class"))
            out.append("struct Z_Construct_UClass_%s_Statics\n{\n\tstatic void Build(UClass* Class)\n\t{\n%s\n\t}\n};\n"
                       % (rec.name, "\n".join(build) if build else "\t\t(void)Class;"))
            flags = ["CLASS_Native"]
            low = {k.lower() for k in rec.keys}
            if "abstract" in low:
                flags.append("CLASS_Abstract")
            if "config" in rec.values:
                flags.append("CLASS_Config")
            if "defaultconfig" in low:
                flags.append("CLASS_DefaultConfig")
            if "minimalapi" in low:
                flags.append("CLASS_MinimalAPI")
            if "transient" in low:
                flags.append("CLASS_Transient")
            if "editinlinenew" in low:
                flags.append("CLASS_EditInlineNew")
            config = cpp_string(rec.values["config"]) if "config" in rec.values else "nullptr"
            ctor = ("std::is_abstract_v<%s> ? nullptr : &UE::Reflection::%s<%s>" %
                    (rec.name, "InitializerConstruct" if rec.has_initializer_ctor else "DefaultConstruct", rec.name))
            out.append("UClass* %s::StaticClass()\n{\n\tstatic UClass* Class = UE::Reflection::ConstructClass({TEXT(\"%s\"), %s, &%s::StaticClass, EClassFlags(%s), %s, int32(sizeof(%s)), int32(alignof(%s)), %s, &Z_Construct_UClass_%s_Statics::Build, %s, %s});\n\treturn Class;\n}\n"
                       % (rec.name, self.package, cpp_string(strip_prefix(rec.name)), rec.base, " | ".join(flags), config,
                          rec.name, rec.name, ctor, rec.name, specifier_list(rec.keys), meta_list(rec.meta)))
            classes.append("&%s::StaticClass" % rec.name)

        out.append("static UE::Reflection::FRegisterCompiledInInfo Z_CompiledInDefer_%s(TEXT(\"%s\"), {%s}, {%s}, {%s}, {%s});"
                   % (self.file_id, self.package, ", ".join(classes), ", ".join(structs), ", ".join(enums), ", ".join(sigs)))
        return "\n".join(out) + "\n"


def write_if_changed(path, content):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                # Keep the time stamp moving so that the build sees its output as fresh.
                os.utime(path, None)
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("headers", nargs="+")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    failed = False
    for header in args.headers:
        with open(header, encoding="utf-8") as f:
            text = f.read()
        try:
            records, enums, delegates = parse_header(text)
            gen = Generator(args.module, header, records, enums, delegates)
            write_if_changed(os.path.join(args.out, gen.base + ".generated.h"), gen.generated_h())
            write_if_changed(os.path.join(args.out, gen.base + ".gen.cpp"), gen.gen_cpp())
        except (HeaderError, ValueError, AttributeError) as error:
            sys.stderr.write("%s: error: %s\n" % (header, error))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
