"""Who may see what on the server, tried as an attacker would: every
operation the OpenAPI document puts under a session refused without a valid
one (none, forged, signed out, expired); every change refused without the
session's CSRF token or from another site's Origin; guessed passwords
slowed; no password anywhere it could leak; TLS with a certificate made
here at run time.  Every answer is checked against the document.

usage: security_test.py TOOL DATA REPO"""
import http.client
import json
import os
import re
import secrets
import sqlite3
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

import jsonschema

import browser

TOOL, DATA, REPO = sys.argv[1:4]
WEB = os.path.join(REPO, "web")
with open(os.path.join(WEB, "v1", "openapi.json")) as f:
    DOC = json.load(f)
PASSWORD = "alice's long secret"


def add_user(store, name, password):
    done = subprocess.run([TOOL, "users", "--store", store, "add", name], input=password + "\n",
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done


METHODS = ("get", "put", "post", "delete", "patch", "head")


def operations_of(path_item):
    """(method, operation) of a path item, without its shared keys (parameters, summary)."""
    return [(m, o) for m, o in path_item.items() if m in METHODS]


def documented_operation(path, method):
    """The document's operation for a concrete path ({id} matching any segment)."""
    for template, operations in DOC["paths"].items():
        if re.fullmatch(re.sub(r"\{[^}]+\}", "[^/]+", template), path):
            return operations.get(method.lower())
    return None


def operations_under_a_session():
    """(method, a concrete path, whether it is a change) for every operation declaring security."""
    for template, operations in DOC["paths"].items():
        for method, operation in operations_of(operations):
            if operation.get("security"):
                change = any("csrf" in s for s in operation["security"])
                yield method.upper(), re.sub(r"\{[^}]+\}", "1", template), change


class Client:
    """Requests to one server, each answer checked against the document and kept."""

    def __init__(self, server, context=None):
        self.host, self.port = server.url.split("//")[1].rsplit(":", 1)
        self.context = context
        self.answers = []  # every head and body, for what must never show

    def request(self, method, path, body=None, headers=None):
        if self.context:
            conn = http.client.HTTPSConnection(self.host, int(self.port), context=self.context, timeout=10)
        else:
            conn = http.client.HTTPConnection(self.host, int(self.port), timeout=10)
        data = None if body is None else json.dumps(body)
        conn.request(method, path, body=data, headers=headers or {})
        reply = conn.getresponse()
        raw = reply.read()
        conn.close()
        self.answers.append(str(reply.headers) + raw.decode(errors="replace"))
        check_schema(method, path, reply, raw)
        return reply.status, reply.headers, raw

    def login(self, name, password):
        status, headers, raw = self.request("POST", "/v1/login", {"name": name, "password": password})
        if status != 200:
            return status, None, None
        cookie = session_set_cookie(headers)
        token = re.match(r"pd_session=([0-9a-f]{64});", cookie).group(1)
        return status, token, json.loads(raw)["csrf"]


def session_set_cookie(headers):
    """The Set-Cookie field of the session's cookie."""
    return next(c for c in headers.get_all("Set-Cookie") if c.startswith("pd_session="))


def check_schema(method, path, reply, raw):
    operation = documented_operation(path.split("?")[0], method)
    if operation is None:
        return
    responses = operation["responses"]
    assert str(reply.status) in responses, f"{reply.status} is not documented for {method} {path}"
    ctype = reply.headers.get_content_type()
    content = responses[str(reply.status)]["content"]
    assert ctype in content, f"{ctype} is not documented for {reply.status} of {method} {path}"
    resolver = jsonschema.RefResolver("", DOC)
    jsonschema.Draft202012Validator(content[ctype]["schema"], resolver=resolver).validate(json.loads(raw))


def stop(server):
    """Stops the server; what it wrote, standard output then error."""
    server.stop()
    said = server.process.stdout.read() + server.process.stderr.read()
    server.process.stdout.close()
    server.process.stderr.close()
    return said


def cookie(token):
    return {"Cookie": f"pd_session={token}"}


class SessionsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.store = os.path.join(cls.scratch.name, "quotes.db")
        add_user(cls.store, "alice", PASSWORD)
        cls.server = browser.Server(TOOL, DATA, WEB, extra=("--store", cls.store))
        cls.client = Client(cls.server)

    @classmethod
    def tearDownClass(cls):
        stop(cls.server)
        cls.scratch.cleanup()

    def signed_in(self):
        status, token, csrf = self.client.login("alice", PASSWORD)
        self.assertEqual(status, 200)
        return token, csrf

    def age_sessions(self, column, seconds):
        with sqlite3.connect(self.store) as db:
            db.execute(f"UPDATE web_sessions SET {column} = {column} - ?", (seconds,))

    def test_every_quotes_operation_is_under_a_session(self):
        for template, operations in DOC["paths"].items():
            if template.startswith("/v1/quotes"):
                for method, operation in operations_of(operations):
                    self.assertTrue(operation.get("security"), f"{method} {template} is open to anyone")

    def test_without_a_valid_session_every_operation_under_one_is_refused(self):
        signed_out, csrf = self.signed_in()
        self.assertEqual(self.client.request("POST", "/v1/logout", None,
                                             dict(cookie(signed_out), **{"X-CSRF-Token": csrf}))[0], 200)
        expired, _ = self.signed_in()
        self.age_sessions("created", 13 * 3600)
        idle, _ = self.signed_in()
        self.age_sessions("last_used", 3 * 3600)
        cookies = {
            "no cookie": {},
            "forged": cookie(secrets.token_hex(32)),
            "not a token": cookie("' OR 1=1 --"),
            "signed out": cookie(signed_out),
            "past its lifetime": cookie(expired),
            "idle too long": cookie(idle),
            "the CSRF token as the cookie": cookie(csrf),
        }
        operations = list(operations_under_a_session())
        self.assertIn(("GET", "/v1/session", False), operations)
        self.assertIn(("POST", "/v1/logout", True), operations)
        for method, path, _ in operations:
            for what, headers in cookies.items():
                with self.subTest(method=method, path=path, cookie=what):
                    status, _, raw = self.client.request(method, path, {} if method != "GET" else None, headers)
                    self.assertEqual(status, 401, raw[:200])

    def test_a_change_not_from_the_page_is_refused(self):
        _, other_csrf = self.signed_in()
        for method, path, change in operations_under_a_session():
            if not change:
                continue
            token, csrf = self.signed_in()
            own = "http://" + self.client.host + ":" + self.client.port
            refused = {
                "no CSRF token": {},
                "a wrong CSRF token": {"X-CSRF-Token": secrets.token_hex(32)},
                "another session's CSRF token": {"X-CSRF-Token": other_csrf},
                "the cookie as the CSRF token": {"X-CSRF-Token": token},
                "another site's Origin": {"X-CSRF-Token": csrf, "Origin": "https://shop.example"},
                "this host on another scheme": {"X-CSRF-Token": csrf, "Origin": "https://" + own[7:]},
                "an opaque Origin": {"X-CSRF-Token": csrf, "Origin": "null"},
            }
            for what, headers in refused.items():
                with self.subTest(method=method, path=path, forged=what):
                    status, _, raw = self.client.request(method, path, {}, dict(cookie(token), **headers))
                    self.assertEqual(status, 403, raw[:200])
            # Refused changes leave the session as it was; the page's own goes through.
            self.assertEqual(self.client.request("GET", "/v1/session", None, cookie(token))[0], 200)
            for origin in ({"Origin": own}, {}):
                headers = dict(cookie(token), **{"X-CSRF-Token": csrf}, **origin)
                status, _, raw = self.client.request(method, path, {}, headers)
                self.assertNotIn(status, (401, 403), f"{method} {path}: {raw[:200]}")
                if path == "/v1/logout":
                    token, csrf = self.signed_in()

    def test_signing_in_and_out(self):
        status, headers, raw = self.client.request("POST", "/v1/login", {"name": "alice", "password": PASSWORD})
        self.assertEqual(status, 200, raw)
        set_cookie = session_set_cookie(headers)
        for attribute in ("Path=/", "HttpOnly", "SameSite=Strict"):
            self.assertIn("; " + attribute, set_cookie)
        self.assertNotIn("Secure", set_cookie, "Secure over plain HTTP: the browser would drop the cookie")
        token = re.match(r"pd_session=([0-9a-f]{64});", set_cookie).group(1)
        csrf = json.loads(raw)["csrf"]
        self.assertEqual(headers["Cache-Control"], "no-store")
        status, headers, raw = self.client.request("GET", "/v1/session", None, cookie(token))
        self.assertEqual((status, json.loads(raw)), (200, {"user": "alice", "csrf": csrf}))
        self.assertEqual(headers["Cache-Control"], "no-store")
        status, headers, _ = self.client.request("POST", "/v1/logout", None, dict(cookie(token), **{"X-CSRF-Token": csrf}))
        self.assertEqual(status, 200)
        self.assertIn("Max-Age=0", session_set_cookie(headers))
        self.assertTrue(session_set_cookie(headers).startswith("pd_session=;"))
        self.assertEqual(self.client.request("GET", "/v1/session", None, cookie(token))[0], 401)
        # Another site cannot sign the browser in, to an account of its own or any.
        for origin in ("https://shop.example", "null"):
            status, headers, _ = self.client.request("POST", "/v1/login", {"name": "alice", "password": PASSWORD},
                                                     {"Origin": origin})
            self.assertEqual(status, 403)
            self.assertIsNone(headers["Set-Cookie"])
        own = "http://" + self.client.host + ":" + self.client.port
        self.assertEqual(self.client.request("POST", "/v1/login", {"name": "alice", "password": PASSWORD},
                                             {"Origin": own})[0], 200)
        for body, field in (({"name": "alice"}, "password"), ({"password": PASSWORD}, "name"),
                            ({"name": 7, "password": PASSWORD}, "name")):
            status, _, raw = self.client.request("POST", "/v1/login", body)
            self.assertEqual((status, json.loads(raw)["error"]["field"]), (400, field))
            status, _, raw = self.client.request("POST", "/v1/login", body, {"Accept": "application/problem+json"})
            self.assertEqual((status, json.loads(raw)["field"]), (400, field))

    def test_guessing_passwords_is_slowed(self):
        def tries(name, password, count):
            return [self.client.request("POST", "/v1/login", {"name": name, "password": password})
                    for _ in range(count)]

        def wait_out(answers):
            time.sleep(max(int(h["Retry-After"]) for s, h, _ in answers if s == 429))

        # Ten wrong in a row: the first five are only refused; after them each is slowed.
        answers = tries("alice", "not the password", 10)
        self.assertEqual([s for s, _, _ in answers], [401] * 5 + [429] * 5)
        for _, headers, _ in answers[5:]:
            self.assertGreaterEqual(int(headers["Retry-After"]), 1)
        # Slowed, the right password waits too; whichever worker answers.
        self.assertEqual({s for s, _, _ in tries("alice", PASSWORD, 4)}, {429})
        wait_out(answers)
        self.assertEqual(self.client.login("alice", PASSWORD)[0], 200)
        # A success starts the count again.
        self.assertEqual([s for s, _, _ in tries("alice", "not the password", 5)], [401] * 5)
        wait_out(tries("alice", PASSWORD, 1))
        self.assertEqual(self.client.login("alice", PASSWORD)[0], 200)
        # From one address, names nobody has count as well: a guesser cannot
        # spread the tries over names.
        for k in range(5):
            self.assertEqual(tries(f"guess{k}", "not the password", 1)[0][0], 401)
        slowed = tries("alice", PASSWORD, 1)
        self.assertEqual(slowed[0][0], 429)
        wait_out(slowed)
        self.assertEqual(self.client.login("alice", PASSWORD)[0], 200)


class SecretsTest(unittest.TestCase):
    def test_passwords_never_appear_in_the_store_logs_or_answers(self):
        secret = "Zq7-unlikely-" + secrets.token_hex(8)
        wrong = "Wx4-unlikely-" + secrets.token_hex(8)
        with tempfile.TemporaryDirectory() as scratch:
            store = os.path.join(scratch, "quotes.db")
            said = add_user(store, "carol", secret)
            listed = subprocess.run([TOOL, "users", "--store", store, "list"], capture_output=True, text=True)
            server = browser.Server(TOOL, DATA, WEB, extra=("--store", store))
            client = Client(server)
            try:
                client.login("carol", wrong)
                status, token, csrf = client.login("carol", secret)
                self.assertEqual(status, 200)
                client.request("GET", "/v1/session", None, cookie(token))
                client.request("POST", "/v1/logout", None, dict(cookie(token), **{"X-CSRF-Token": csrf}))
            finally:
                logs = stop(server)
            texts = {"the users command's output": said.stdout + said.stderr + listed.stdout + listed.stderr,
                     "the server's output": logs, "the answers": "\n".join(client.answers)}
            for name in os.listdir(scratch):
                with open(os.path.join(scratch, name), "rb") as f:
                    texts[name] = f.read().decode("latin-1")
            self.assertIn("quotes.db", texts)
            for where, text in texts.items():
                for password in (secret, wrong):
                    with self.subTest(where=where, password=password):
                        self.assertNotIn(password, text)
                        self.assertNotIn(password.encode().hex(), text)
            self.assertIn("carol", texts["quotes.db"], "the store checked is not the one written")


def self_signed(folder):
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, capture_output=True)
    return cert, key


def start_failure(*extra):
    done = subprocess.run([TOOL, "serve", DATA, "--listen", "127.0.0.1:0", *extra], capture_output=True,
                          text=True, timeout=30)
    return done.returncode, done.stderr


class TlsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.cert, cls.key = self_signed(cls.scratch.name)
        cls.store = os.path.join(cls.scratch.name, "quotes.db")
        add_user(cls.store, "alice", PASSWORD)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_over_tls_the_cookie_is_secure_and_the_origin_https(self):
        server = browser.Server(TOOL, DATA, WEB, extra=("--store", self.store, "--tls-cert", self.cert,
                                                        "--tls-key", self.key))
        try:
            client = Client(server, ssl.create_default_context(cafile=self.cert))
            status, headers, raw = client.request("POST", "/v1/login", {"name": "alice", "password": PASSWORD})
            self.assertEqual(status, 200, raw)
            for set_cookie in headers.get_all("Set-Cookie"):
                self.assertIn("; Secure", set_cookie)
            token = re.match(r"pd_session=([0-9a-f]{64});", session_set_cookie(headers)).group(1)
            csrf = json.loads(raw)["csrf"]
            change = dict(cookie(token), **{"X-CSRF-Token": csrf})
            self.assertEqual(client.request("POST", "/v1/logout", None,
                                            dict(change, Origin=f"http://127.0.0.1:{client.port}"))[0], 403)
            self.assertEqual(client.request("POST", "/v1/logout", None,
                                            dict(change, Origin=f"https://127.0.0.1:{client.port}"))[0], 200)
            # Plain HTTP to the TLS port is not answered.
            plain = http.client.HTTPConnection("127.0.0.1", int(client.port), timeout=5)
            with self.assertRaises((http.client.HTTPException, ConnectionError, OSError)):
                plain.request("GET", "/v1/health")
                plain.getresponse().read()
        finally:
            stop(server)

    def test_behind_a_tls_proxy_the_cookie_is_secure(self):
        server = browser.Server(TOOL, DATA, WEB, extra=("--store", self.store, "--behind-tls-proxy"))
        try:
            status, headers, _ = Client(server).request("POST", "/v1/login", {"name": "alice", "password": PASSWORD})
            self.assertEqual(status, 200)
            self.assertIn("; Secure", session_set_cookie(headers))
        finally:
            stop(server)

    def test_the_address_a_sign_in_is_counted_under(self):
        """Behind a proxy the client is the address the proxy forwarded; otherwise
        a client's own X-Forwarded-For cannot move it out from under the slow-down."""
        def attempt(client, name, password, address):
            return client.request("POST", "/v1/login", {"name": name, "password": password},
                                  {"X-Forwarded-For": address})[0]

        for extra, forwarded_counts in (((), False), (("--behind-tls-proxy",), True)):
            with self.subTest(extra=extra), tempfile.TemporaryDirectory() as scratch:
                store = os.path.join(scratch, "quotes.db")
                add_user(store, "alice", PASSWORD)
                server = browser.Server(TOOL, DATA, WEB, extra=("--store", store, *extra))
                try:
                    client = Client(server)
                    for k in range(5):
                        self.assertEqual(attempt(client, f"guess{k}", "wrong", f"198.51.100.{k}, 203.0.113.5"), 401)
                    self.assertEqual(attempt(client, "guess9", "wrong", "203.0.113.5"), 429)
                    # Another client of the proxy; or, without one, the same client saying it is another.
                    self.assertEqual(attempt(client, "alice", PASSWORD, "203.0.113.6"),
                                     200 if forwarded_counts else 429)
                finally:
                    stop(server)

    def test_tls_that_cannot_serve_is_refused_at_start(self):
        with open(os.path.join(self.scratch.name, "other.pem"), "w") as f:
            f.write("-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n")
        cases = [
            (("--tls-cert", self.cert), "--tls-cert and --tls-key go together"),
            (("--tls-key", self.key), "--tls-cert and --tls-key go together"),
            (("--tls-cert", self.key, "--tls-key", self.key), "not a certificate chain"),
            (("--tls-cert", self.cert, "--tls-key", os.path.join(self.scratch.name, "other.pem")),
             "not the certificate's private key"),
            (("--tls-cert", os.path.join(self.scratch.name, "none.pem"), "--tls-key", self.key),
             "not a certificate chain"),
        ]
        for extra, said in cases:
            with self.subTest(extra=extra):
                status, err = start_failure(*extra)
                self.assertEqual(status, 2, err)
                self.assertIn(said, err)

    def test_beyond_loopback_without_tls_it_warns(self):
        for extra, warned in (((), True), (("--tls-cert", self.cert, "--tls-key", self.key), False),
                              (("--behind-tls-proxy",), False)):
            with self.subTest(extra=extra):
                process = subprocess.Popen([TOOL, "serve", DATA, "--listen", "0.0.0.0:0", "--workers", "1",
                                            "--store", self.store, *extra],
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                self.assertIn("listening on", process.stdout.readline())
                process.terminate()
                err = process.communicate(timeout=10)[1]
                self.assertEqual("TLS is off" in err, warned, err)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
