"""The server's OpenAPI 3.1 document: up to date with its generator, valid
by an OpenAPI validator, served at /v1/openapi.json, and every answer of the
requests below (the page's and a stranger's, right and wrong) matching the
schema it documents for that path, status and content type.

usage: openapi_test.py TOOL DATA REPO"""
import json
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

import jsonschema

import browser

TOOL, DATA, REPO = sys.argv[1:4]
DOCUMENT = os.path.join(REPO, "web", "v1", "openapi.json")
CORSA = {"make_file": 1, "make": "TOLLAND", "model": "Corsa"}
VEHICLE = dict(CORSA, style="C2D", select=["PKG1", "CALEM"])

# path, method, body (None: no body), Accept field, expected status
REQUESTS = [
    ("/v1/quote", "POST", VEHICLE, None, 200),
    ("/v1/quote", "POST", dict(VEHICLE, select=["CALEM", "HIALT"], explain=["HIALT", "NOSUCH"], reasons=True), None, 200),
    ("/v1/quote", "POST", dict(VEHICLE, format="text", form=2), None, 200),
    ("/v1/quote", "POST", dict(VEHICLE, list_only=True), None, 200),
    ("/v1/quote", "POST", dict(VEHICLE, style=7), None, 400),
    ("/v1/quote", "POST", dict(VEHICLE, style=7), "application/problem+json", 400),
    ("/v1/quote", "POST", dict(VEHICLE, style="ZZ"), None, 404),
    ("/v1/quote", "POST", dict(VEHICLE, style="ZZ"), "application/json, application/problem+json", 404),
    ("/v1/quote", "POST", "not json", None, 400),
    ("/v1/quote", "GET", None, None, 405),
    ("/v1/quote", "GET", None, "application/problem+json", 405),
    ("/v1/model", "POST", CORSA, None, 200),
    ("/v1/model", "POST", dict(CORSA, list_only=True), None, 200),
    ("/v1/model", "POST", dict(CORSA, model="Nothing"), "application/problem+json", 404),
    ("/v1/model", "POST", dict(CORSA, make_file="No such"), None, 400),
    ("/v1/deal", "POST", {"vehicle": VEHICLE, "fields": {"apr": "6.9", "residual-percent": "50"}, "schedule": True},
     None, 200),
    ("/v1/deal", "POST", {"vehicle": VEHICLE, "fields": {"down": "99999999"}}, None, 200),
    ("/v1/deal", "POST", {"vehicle": VEHICLE, "fields": {"apr": "lots"}}, None, 400),
    ("/v1/deal", "POST", {"vehicle": VEHICLE, "fields": {"apr": "lots"}}, "application/problem+json", 400),
    ("/v1/deal", "POST", {"vehicle": dict(VEHICLE, style="ZZ")}, None, 404),
    ("/v1/catalogue", "GET", None, None, 200),
    ("/v1/catalogue", "POST", {}, None, 405),
    ("/v1/health", "GET", None, None, 200),
    ("/v1/openapi.json", "GET", None, None, 200),
    ("/", "GET", None, None, 200),
    ("/v1/login", "POST", {"name": "nobody", "password": "not a password"}, None, 401),
    ("/v1/login", "POST", {"name": "nobody"}, "application/problem+json", 400),
    ("/v1/logout", "POST", {}, None, 401),
    ("/v1/session", "GET", None, "application/problem+json", 401),
]


def fetch(url, method, body, accept):
    data = None if body is None else (body if isinstance(body, str) else json.dumps(body)).encode()
    request = urllib.request.Request(url, data=data, method=method)
    if accept:
        request.add_header("Accept", accept)
    try:
        with urllib.request.urlopen(request, timeout=10) as reply:
            return reply.status, reply.headers.get_content_type(), reply.read()
    except urllib.error.HTTPError as e:
        return e.code, e.headers.get_content_type(), e.read()


class OpenApiTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(DOCUMENT) as f:
            cls.doc = json.load(f)
        # Sign-in answers come from a store of the test's own, never one in DATA.
        cls.scratch = tempfile.TemporaryDirectory()
        cls.server = browser.Server(TOOL, DATA, os.path.join(REPO, "web"),
                                    extra=("--store", os.path.join(cls.scratch.name, "quotes.db")))

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.scratch.cleanup()

    def test_the_document_is_generated_and_valid(self):
        with tempfile.TemporaryDirectory() as scratch:
            os.makedirs(os.path.join(scratch, "web", "v1"))
            os.makedirs(os.path.join(scratch, "tools"))
            with open(os.path.join(REPO, "tools", "explain.schema.json")) as src, \
                    open(os.path.join(scratch, "tools", "explain.schema.json"), "w") as dst:
                dst.write(src.read())
            subprocess.run([sys.executable, os.path.join(REPO, "tools", "gen-openapi.py"), scratch], check=True)
            with open(os.path.join(scratch, "web", "v1", "openapi.json")) as f:
                self.assertEqual(json.load(f), self.doc, "web/v1/openapi.json is older than tools/gen-openapi.py")
        checked = subprocess.run(["node", os.path.join(REPO, "tests", "web", "validate-openapi.mjs"), DOCUMENT],
                                 capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stderr + checked.stdout)
        self.assertIn("valid OpenAPI 3.1", checked.stdout)

    def test_every_answer_matches_its_schema(self):
        resolver = jsonschema.RefResolver("", self.doc)
        for path, method, body, accept, status in REQUESTS:
            with self.subTest(path=path, method=method, body=body, accept=accept):
                got, ctype, raw = fetch(self.server.url + path, method, body, accept)
                self.assertEqual(got, status, raw[:300])
                # A method the path does not take is answered as its documented operation says (405).
                operations = self.doc["paths"][path]
                responses = operations.get(method.lower(), next(iter(operations.values())))["responses"]
                self.assertIn(str(got), responses, f"{got} is not documented for {method} {path}")
                content = responses[str(got)]["content"]
                self.assertIn(ctype, content, f"{ctype} is not documented for {got} of {method} {path}")
                if ctype == "text/html":
                    continue
                document = json.loads(raw)
                jsonschema.Draft202012Validator(content[ctype]["schema"], resolver=resolver).validate(document)
                if accept and "problem" in accept and got >= 400:
                    self.assertEqual(ctype, "application/problem+json")
                    self.assertEqual(document["status"], got)

    def test_the_served_document_is_the_repositorys(self):
        status, ctype, raw = fetch(self.server.url + "/v1/openapi.json", "GET", None, None)
        self.assertEqual((status, ctype), (200, "application/json"))
        self.assertEqual(json.loads(raw), self.doc)

    def test_every_documented_path_is_answered(self):
        asked = {(path, method.lower()) for path, method, *_ in REQUESTS}
        for path, operations in self.doc["paths"].items():
            for method in operations:
                self.assertIn((path, method), asked, f"{method} {path} is never exercised")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
