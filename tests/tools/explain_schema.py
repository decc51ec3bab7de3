#!/usr/bin/python3
"""explain's documents against their JSON Schema, the reasons quote --json
--reasons gives and a batch answer's explain entries against the same, and
the documentation page against what the schema generates.

    explain_schema.py TOOL SOURCE_DIR
"""
import copy
import json
import subprocess
import sys

import jsonschema

tool, source = sys.argv[1], sys.argv[2]
schema = json.load(open(f"{source}/tools/explain.schema.json"))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
reason_schema = dict(schema["$defs"]["reason"], **{"$defs": schema["$defs"]})
reason_validator = jsonschema.Draft202012Validator(reason_schema)
failures = []

corsa = ["--make-file", "1", "--make", "TOLLAND", "--model", "Corsa", "--style", "C2D"]
asks = [["--select", "CALEM", "HIALT"], ["CDPLAY"], ["SUNRF"], ["--select", "RADIO2", "--select", "CDPLAY", "RADDEL"],
        ["PNT01"], ["RADIO1"]]
docs = []
for ask in asks:
    run = subprocess.run([tool, "explain", f"{source}/data", *corsa, *ask, "--json"], capture_output=True)
    doc = json.loads(run.stdout)
    docs.append(doc)
    errors = [f"{list(e.path)}: {e.message}" for e in validator.iter_errors(doc)]
    if errors:
        failures.append(f"explain {' '.join(ask)}: " + "; ".join(errors[:5]))

run = subprocess.run([tool, "quote", f"{source}/data", *corsa, "--select", "CALEM", "--json", "--reasons"],
                     capture_output=True, check=True)
for record in json.loads(run.stdout)["records"]:
    errors = [e.message for e in reason_validator.iter_errors(record["reason"])]
    if errors:
        failures.append(f"quote --reasons, {record['stored_code']}: " + "; ".join(errors[:3]))

request = {"make_file": 1, "make": "TOLLAND", "model": "Corsa", "style": "C2D", "select": ["CALEM"],
           "explain": ["HIALT", "KEYLESS"]}
run = subprocess.run([tool, "quote", f"{source}/data", "--batch"], input=json.dumps(request).encode(),
                     capture_output=True, check=True)
for entry in json.loads(run.stdout)["explain"]:
    errors = [e.message for e in validator.iter_errors(entry)]
    if errors:
        failures.append(f"batch explain {entry.get('code')}: " + "; ".join(errors[:3]))

# The schema must refuse what a broken document would hold.
damages = {
    "repairs missing": lambda d: d.pop("repairs"),
    "a repair without list_total": lambda d: d["repairs"][0].pop("list_total"),
    "a total in cents as a fraction": lambda d: d["repairs"][0].__setitem__("list_total", 10.5),
    "an unknown verdict": lambda d: d.__setitem__("verdict", "maybe"),
    "an unknown reason kind": lambda d: d["reason"].__setitem__("kind", "magic"),
    "four repairs": lambda d: d["repairs"].extend(d["repairs"] * 3),
}
for name, damage in damages.items():
    broken = copy.deepcopy(docs[0])
    damage(broken)
    if validator.is_valid(broken):
        failures.append(f"the schema takes a document with {name}")

generated = subprocess.run(["/usr/bin/python3", f"{source}/tools/schema-doc.py",
                            f"{source}/tools/explain.schema.json"], capture_output=True, check=True)
if generated.stdout.decode() != open(f"{source}/docs/explain-format.md").read():
    failures.append("docs/explain-format.md is not what tools/schema-doc.py makes of the schema")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
