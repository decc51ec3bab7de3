"""Signing in and out on the page, in a real headless Chromium: from the
keyboard alone, a wrong password said in words, the session kept across a
reload and ended by signing out, the cookie out of the script's reach, and
axe-core clean with the dialog open.  Prices stay open throughout.

usage: sign_in_test.py TOOL DATA WEB ARTEFACTS"""
import functools
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.support.ui import Select

import browser
import page_test

TOOL, DATA, WEB, ARTEFACTS = sys.argv[1:5]
PASSWORD = "a long password for dana"


class SignInTest(unittest.TestCase):
    # The page tests' own browser set-up, helpers and axe-core check.
    setUp = page_test.PageTest.setUp
    tearDown = page_test.PageTest.tearDown
    el = page_test.PageTest.el
    wait = page_test.PageTest.wait
    axe_violations = page_test.PageTest.axe_violations
    assert_accessible = page_test.PageTest.assert_accessible

    @classmethod
    def setUpClass(cls):
        os.makedirs(ARTEFACTS, exist_ok=True)
        cls.scratch = tempfile.TemporaryDirectory()
        store = os.path.join(cls.scratch.name, "quotes.db")
        subprocess.run([TOOL, "users", "--store", store, "add", "dana"], input=PASSWORD + "\n", text=True,
                       check=True, capture_output=True)
        cls.server = browser.Server(TOOL, DATA, WEB, extra=("--store", store))

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.scratch.cleanup()

    def focused_id(self):
        return self.driver.switch_to.active_element.get_attribute("id")

    def keys(self, *typed):
        ActionChains(self.driver).send_keys(*typed).perform()

    def tab_to(self, element_id, limit=60):
        for _ in range(limit):
            if self.focused_id() == element_id:
                return
            self.keys(Keys.TAB)
        self.fail(f"Tab never reached #{element_id}")

    def signed_in_as(self):
        return self.el("account-user").text

    def test_signing_in_and_out_from_the_keyboard(self):
        self.assertTrue(self.el("sign-in").is_displayed())
        self.assertFalse(self.el("sign-out").is_displayed())
        self.tab_to("sign-in")
        self.keys(Keys.ENTER)
        self.wait(lambda d: self.el("sign-in-dialog").get_attribute("open") is not None)
        self.assertEqual(self.focused_id(), "sign-in-name")
        self.assert_accessible("sign-in")

        # A wrong password is said in words, and the password field is ready for another try.
        self.expected_errors.append("/v1/login - Failed to load resource: the server responded with a status of 401")
        self.keys("dana", Keys.TAB, "not it", Keys.ENTER)
        self.wait(lambda d: self.el("sign-in-problem").is_displayed())
        self.assertEqual(self.el("sign-in-problem").text, "Wrong user name or password.")
        self.assertEqual(self.el("sign-in-problem").get_attribute("role"), "alert")
        self.assertEqual(self.focused_id(), "sign-in-password")

        self.keys(PASSWORD, Keys.ENTER)
        self.wait(lambda d: self.signed_in_as() == "Signed in as dana")
        self.assertIsNone(self.el("sign-in-dialog").get_attribute("open"))
        self.assertEqual(self.focused_id(), "sign-out")
        self.assertFalse(self.el("sign-in").is_displayed())
        # The session's cookie is the server's alone; the page holds its CSRF token.
        self.assertNotIn("pd_session", self.driver.execute_script("return document.cookie"))
        csrf = self.driver.execute_script("return window.pricedeskSession.current().csrf")
        self.assertRegex(csrf, "^[0-9a-f]{64}$")

        self.driver.refresh()
        self.wait(lambda d: self.signed_in_as() == "Signed in as dana")
        self.assertEqual(self.driver.execute_script("return window.pricedeskSession.current().csrf"), csrf)

        self.tab_to("sign-out")
        self.keys(Keys.ENTER)
        self.wait(lambda d: self.el("sign-in").is_displayed())
        self.assertEqual(self.signed_in_as(), "")
        self.assertEqual(self.focused_id(), "sign-in")
        self.driver.refresh()
        self.wait(lambda d: self.driver.execute_script("return document.readyState") == "complete")
        self.assertIsNone(self.driver.execute_script("return window.pricedeskSession.current()"))
        self.assertTrue(self.el("sign-in").is_displayed())

    def test_a_view_that_needs_a_session_asks_for_one(self):
        # Cancelled (Escape), the view is told so; signed in, it goes on with the session.
        self.driver.execute_script(
            "window.asked = []; window.pricedeskSession.require().then("
            "s => window.asked.push('signed in ' + s.user), e => window.asked.push('refused'));")
        self.wait(lambda d: self.el("sign-in-dialog").get_attribute("open") is not None)
        self.keys(Keys.ESCAPE)
        self.wait(lambda d: d.execute_script("return window.asked.length") == 1)
        self.assertEqual(self.driver.execute_script("return window.asked"), ["refused"])

        self.driver.execute_script(
            "window.pricedeskSession.require().then(s => window.asked.push('signed in ' + s.user));")
        self.wait(lambda d: self.el("sign-in-dialog").get_attribute("open") is not None)
        self.keys("dana", Keys.TAB, PASSWORD, Keys.ENTER)
        self.wait(lambda d: d.execute_script("return window.asked.length") == 2)
        self.assertEqual(self.driver.execute_script("return window.asked[1]"), "signed in dana")
        # A change through it carries the CSRF token: signing out by it ends the session.
        status = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "window.pricedeskSession.fetch('/v1/logout', {method: 'POST'}).then(r => done(r.status));")
        self.assertEqual(status, 200)

    def test_another_site_cannot_make_the_signed_in_browser_change_anything(self):
        self.driver.execute_script(
            "window.pricedeskSession.require().then(s => document.title = 'signed in');")
        self.wait(lambda d: self.el("sign-in-dialog").get_attribute("open") is not None)
        ActionChains(self.driver).send_keys("dana", Keys.TAB, PASSWORD, Keys.ENTER).perform()
        self.wait(lambda d: d.title == "signed in")
        # A page of another origin posts to the server by script and by a
        # form, as a forged request would.
        target = self.server.url + "/v1/logout"
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "forge.html"), "w") as f:
                f.write(f"""<!doctype html><title>forging</title>
<form id="f" method="POST" action="{target}" enctype="text/plain"><input name="x" value="y"></form>
<script>
fetch("{target}", {{method: "POST", credentials: "include", mode: "no-cors", body: "{{}}"}})
  .catch(() => null).then(() => {{ document.title = "sent"; document.getElementById("f").submit(); }});
</script>""")
            handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
            handler.log_message = lambda *args: None
            foreign = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
            threading.Thread(target=foreign.serve_forever, daemon=True).start()
            try:
                # The forged requests are refused, and the answer shown asks for an icon.
                self.expected_errors += ["/v1/logout", "/favicon.ico"]
                # Another site: the SameSite cookie stays home (401).  The same
                # site on another port: the cookie goes, the Origin and the
                # missing CSRF token do not pass (403).
                for host, refusal in (("localhost", "sign in first"), ("127.0.0.1", "not from this page")):
                    with self.subTest(host=host):
                        self.driver.get(f"http://{host}:{foreign.server_port}/forge.html")
                        self.wait(lambda d: "/v1/logout" in d.current_url)
                        self.assertIn(refusal, self.driver.find_element(By.TAG_NAME, "body").text)
            finally:
                foreign.shutdown()
                foreign.server_close()
        self.driver.get(self.server.url + "/")
        self.wait(lambda d: self.el("account-user").text == "Signed in as dana")

    def test_prices_need_nobody_signed_in(self):
        Select(self.el("make-file")).select_by_index(1)
        self.wait(lambda d: len(Select(self.el("make")).options) > 1)
        self.assertIsNone(self.driver.execute_script("return window.pricedeskSession.current()"))
        self.assertIsNone(self.el("sign-in-dialog").get_attribute("open"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
