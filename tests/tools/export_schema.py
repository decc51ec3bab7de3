#!/usr/bin/python3
"""The export of the bundled catalogue against its JSON Schema, and the
format's documentation page against what the schema generates.

    export_schema.py TOOL SOURCE_DIR
"""
import copy
import json
import subprocess
import sys

import jsonschema

tool, source = sys.argv[1], sys.argv[2]
schema = json.load(open(f"{source}/tools/catalogue.schema.json"))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)

run = subprocess.run([tool, "export", f"{source}/data", "--json"], capture_output=True, check=True)
doc = json.loads(run.stdout)
failures = []
errors = [f"{list(e.path)}: {e.message}" for e in validator.iter_errors(doc)]
if errors:
    failures.append("the bundled export does not match the schema:\n  " + "\n  ".join(errors[:20]))

# The schema must refuse what a broken export would hold, or the check above
# proves nothing.
model = doc["make_files"][0]["makes"][0]["models"][0]
damages = {
    "year missing": lambda d: d.pop("year"),
    "a price as text": lambda d: d["make_files"][0]["makes"][0]["models"][0]["options"][1].update(list="640"),
    "a two-letter status": lambda d: d["make_files"][0]["makes"][0]["models"][0]["styles"][0].update(status="OO"),
    "an unknown field": lambda d: d["make_files"][0]["makes"][0].update(colour="red"),
    "a price change kind": lambda d: d["make_files"][0]["makes"][0]["models"][0]["styles"][1]["price_changes"][0].update(kind="%"),
}
assert model["styles"][1]["price_changes"], "the fixture lost its price change"
for name, damage in damages.items():
    broken = copy.deepcopy(doc)
    damage(broken)
    if validator.is_valid(broken):
        failures.append(f"the schema takes an export with {name}")

generated = subprocess.run(["/usr/bin/python3", f"{source}/tools/schema-doc.py",
                            f"{source}/tools/catalogue.schema.json"], capture_output=True, check=True)
if generated.stdout.decode() != open(f"{source}/docs/catalogue-format.md").read():
    failures.append("docs/catalogue-format.md is not what tools/schema-doc.py makes of the schema")

for f in failures:
    print("FAIL:", f)
print(f"{len(damages) + 2 - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
