#!/usr/bin/python3
"""Writes the documentation page of the catalogue export from its JSON Schema.

    tools/schema-doc.py tools/catalogue.schema.json > docs/catalogue-format.md
    tools/schema-doc.py tools/explain.schema.json > docs/explain-format.md
"""
import json
import os
import sys


def type_of(prop):
    if "$ref" in prop:
        name = prop["$ref"].split("/")[-1]
        return f"[{name}](#{name})"
    if "enum" in prop:
        return "one of " + ", ".join(f"`{v}`" for v in prop["enum"])
    if "oneOf" in prop:
        return " or ".join(type_of(p) for p in prop["oneOf"])
    kind = prop.get("type", "any")
    if isinstance(kind, list):
        kind = " or ".join(kind)
    if kind == "array":
        return "array of " + type_of(prop.get("items", {}))
    return kind


def describe(prop, defs):
    text = prop.get("description", "")
    if not text and "$ref" in prop:
        text = defs[prop["$ref"].split("/")[-1]].get("description", "")
    return text.replace("|", "\\|")


def table(schema, defs):
    rows = ["| Field | Type | Required | Meaning |", "|---|---|---|---|"]
    required = set(schema.get("required", []))
    for name, prop in schema.get("properties", {}).items():
        rows.append(f"| `{name}` | {type_of(prop)} | {'yes' if name in required else 'no'} | "
                    f"{describe(prop, defs)} |")
    return "\n".join(rows)


def main():
    schema = json.load(open(sys.argv[1]))
    defs = schema.get("$defs", {})
    out = [f"# {schema['title']}", "",
           f"Generated from `tools/{os.path.basename(sys.argv[1])}` by `tools/schema-doc.py`; "
           "edit the schema, not this page.", "", schema["description"], "",
           "## The document", "", table(schema, defs)]
    for name, part in defs.items():
        out += ["", f"## {name}", ""]
        if part.get("description"):
            out += [part["description"], ""]
        out.append(table(part, defs) if part.get("type") == "object" else f"Type: {type_of(part)}.")
    print("\n".join(out))


main()
