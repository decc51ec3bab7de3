"""Saved quotes on the page in a real headless Chromium: a build saved for a
customer, signed out and in again, reopened, printed, repriced and deleted,
every figure compared with the data tool's quote --json and deal --json for
the same actions; the views by keyboard alone and under axe-core.  The user
is made with `pricedesk-data users add` in a store of the test's own.

usage: quotes_test.py TOOL DATA WEB ARTEFACTS"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.common.action_chains import ActionChains

import browser
import page_test
from page_test import CORSA, DATA, TOOL, WEB

USER, PASSWORD = "dana", "a long enough secret"
# A worksheet field cleared before it is typed in is refused for that moment.
DEAL_REFUSED = "/v1/deal - Failed to load resource: the server responded with a status of 400"


class SavedQuotesTest(page_test.PageTest):
    @classmethod
    def setUpClass(cls):
        os.makedirs(page_test.ARTEFACTS, exist_ok=True)
        cls.folder = tempfile.TemporaryDirectory(prefix="pricedesk-quotes-")
        cls.store = os.path.join(cls.folder.name, "quotes.db")
        added = subprocess.run([TOOL, "users", "--store", cls.store, "add", USER], input=PASSWORD + "\n",
                               capture_output=True, text=True)
        if added.returncode != 0:
            raise RuntimeError("users add: " + added.stderr)
        cls.server = browser.Server(TOOL, DATA, WEB, ("--store", cls.store))

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.folder.cleanup()

    # ---- helpers ----

    def fetch_status(self, script, *args):
        """Runs script (which ends by calling done with a status) in the page."""
        return self.driver.execute_async_script("const done = arguments[arguments.length - 1];" + script, *args)

    def sign_in(self):
        """Through the page's sign-in dialog."""
        self.el("sign-in").click()
        self.wait(lambda d: self.el("sign-in-dialog").is_displayed())
        self.fill_sign_in()

    def fill_sign_in(self):
        self.el("sign-in-name").clear()
        self.el("sign-in-name").send_keys(USER)
        self.el("sign-in-password").send_keys(PASSWORD)
        self.el("sign-in-submit").click()
        self.wait(lambda d: self.el("sign-out").is_displayed())

    def sign_out(self):
        self.el("sign-out").click()
        self.wait(lambda d: self.el("sign-in").is_displayed())

    def open_quotes(self):
        self.el("open-quotes").click()
        self.wait_for_list()

    def wait_for_list(self):
        self.wait(lambda d: self.el("quotes").is_displayed() and not self.el("quotes").get_attribute("data-loading"))

    def delete_every_quote(self):
        """A test starts from an empty store, whatever one before it left."""
        status = self.fetch_status(
            "fetch('/v1/session').then(r => r.json()).then(async s => {"
            " const list = await (await fetch('/v1/quotes?limit=200')).json();"
            " for (const q of list.quotes) await fetch('/v1/quotes/' + q.id, {method: 'DELETE', headers: {'X-CSRF-Token': s.csrf}});"
            " done(list.quotes.length); });")
        self.assertIsInstance(status, int)

    def rows(self):
        return self.css("#quotes-rows tr")

    def row_button(self, row, label):
        return row.find_element(By.XPATH, f".//button[text()='{label}']")

    def build_with_repair(self):
        """PKG1, CALEM, then HIALT, which CALEM excludes, got by its repair."""
        self.choose_vehicle(CORSA)
        self.press("PKG1")
        self.press("CALEM")
        self.press("HIALT")
        self.wait(lambda d: self.el("refusal").is_displayed())
        self.change(self.css("#repairs button")[0].click)
        return self.assert_shows_quote(["PKG1", "HIALT"])

    def type_deal(self, fields):
        self.el("open-deal").click()
        self.wait(lambda d: self.css("[data-deal]"))
        self.type_deal_fields(fields)

    def save_for(self, customer, note):
        self.el("save-quote").click()
        self.wait(lambda d: self.el("save-dialog").is_displayed())
        self.el("save-customer").send_keys(customer)
        self.el("save-note").send_keys(note)
        self.el("save-confirm").click()
        self.wait(lambda d: f"Quote saved for {customer}" in self.el("save-status").get_attribute("textContent"))
        self.assertFalse(self.el("save-dialog").is_displayed())

    # ---- the tests ----

    def test_saved_signed_out_and_in_reopened_printed_repriced_and_deleted(self):
        self.driver.set_script_timeout(60)
        self.expected_errors.append(DEAL_REFUSED)
        self.sign_in()
        self.delete_every_quote()
        expected = self.build_with_repair()
        fields = {"apr": "6.9", "term": "48", "down": "1500"}
        self.type_deal(fields)
        self.assert_shows_deal(["PKG1", "HIALT"], fields)
        self.el("deal-close").click()
        self.el("save-quote").click()
        self.wait(lambda d: self.el("save-dialog").is_displayed())
        self.assert_accessible("save-dialog")
        self.el("save-cancel").click()
        self.save_for("Ann Lee", "blue, weekend")

        self.sign_out()
        # Signed out, the list asks for a sign-in first; cancelled, it shows nothing.
        self.el("open-quotes").click()
        self.wait(lambda d: self.el("sign-in-dialog").is_displayed())
        self.el("sign-in-cancel").click()
        self.wait(lambda d: self.el("quotes-signin").is_displayed())
        self.assertFalse(self.el("quotes-body").is_displayed())
        self.assertEqual(self.rows(), [])
        self.el("open-quotes").click()
        self.wait(lambda d: self.el("sign-in-dialog").is_displayed())
        self.fill_sign_in()
        self.wait_for_list()
        rows = self.rows()
        self.assertEqual(len(rows), 1)
        row = rows[0]
        self.assertIn("Ann Lee", row.text)
        self.assertIn("blue, weekend", row.text)
        self.assertIn("TOLLAND Corsa C2D", row.text)
        for column in ("invoice", "list"):
            cell = row.find_element(By.CSS_SELECTOR, f"[data-quote-figure='total.{column}']")
            self.assertEqual(page_test.shown_number(cell.text), str(expected["summary"]["total"][column]), column)
        self.assert_accessible("quotes")

        self.el("quotes-filter").send_keys("nobody")
        self.wait(lambda d: self.el("quotes-status").text == "No saved quote matches the filter.")
        self.assertEqual(self.rows(), [])
        self.el("quotes-filter").clear()
        self.el("quotes-filter").send_keys("corsa")
        self.wait(lambda d: self.el("quotes-status").text == "1 saved quote")
        self.assertEqual(len(self.rows()), 1)

        # The printout as saved: form 1 of the build.
        self.assert_print_view(["PKG1", "HIALT"], 1, self.row_button(self.rows()[0], "Print"))
        self.screenshot("saved-printout")
        self.assertEqual(self.el("printout-close").text, "Back to the saved quotes")
        self.el("printout-close").click()
        self.assertTrue(self.el("quotes").is_displayed())

        self.change(self.row_button(self.rows()[0], "Open").click)
        self.assertTrue(self.el("builder").is_displayed())
        self.assertFalse(self.el("differences").is_displayed(), "the same data differs from itself")
        self.assert_shows_quote(["PKG1", "HIALT"])
        self.el("open-deal").click()
        self.wait(lambda d: self.css("[data-deal]"))
        self.assert_shows_deal(["PKG1", "HIALT"], fields)
        self.el("deal-close").click()
        for form in (1, 2, 3):
            self.assert_print_view(["PKG1", "HIALT"], form)
            self.el("printout-close").click()

        # Saved again from the reopened build: the same quote, replaced.
        self.el("save-quote").click()
        self.wait(lambda d: self.el("save-dialog").is_displayed())
        self.assertEqual(self.el("save-customer").get_attribute("value"), "Ann Lee")
        self.assertTrue(self.el("save-replace").is_selected())
        self.el("save-confirm").click()
        self.wait(lambda d: not self.el("save-dialog").is_displayed())
        self.open_quotes()
        self.assertEqual(len(self.rows()), 1)

        self.row_button(self.rows()[0], "Reprice").click()
        self.wait(lambda d: "nothing changed" in self.el("quotes-status").text)
        self.row_button(self.rows()[0], "Delete").click()
        self.wait(lambda d: self.el("delete-dialog").is_displayed())
        self.assertIn("Ann Lee", self.el("delete-question").text)
        self.assert_accessible("delete-dialog")
        self.el("delete-cancel").click()
        self.assertEqual(len(self.rows()), 1)
        self.row_button(self.rows()[0], "Delete").click()
        self.wait(lambda d: self.el("delete-dialog").is_displayed())
        self.el("delete-confirm").click()
        self.wait(lambda d: self.el("quotes-status").text.startswith("Deleted the quote for Ann Lee"))
        self.assertEqual(self.rows(), [])

    def save_by_api(self, customer, selects):
        return self.fetch_status(
            "fetch('/v1/session').then(r => r.json()).then(s => fetch('/v1/quotes', {method: 'POST',"
            " headers: {'Content-Type': 'application/json', 'X-CSRF-Token': s.csrf},"
            " body: JSON.stringify({vehicle: Object.assign({select: arguments[2]}, arguments[0]), customer: arguments[1]})}))"
            ".then(r => done(r.status));", CORSA, customer, selects)

    def test_a_quote_whose_data_changed_opens_with_its_differences(self):
        self.driver.set_script_timeout(60)
        data = os.path.join(self.folder.name, "changed-data")
        shutil.copytree(DATA, data)
        before = browser.Server(TOOL, data, WEB, ("--store", self.store))
        try:
            self.driver.get(before.url + "/")
            self.sign_in()
            self.delete_every_quote()
            self.assertEqual(self.save_by_api("Di Park", ["PKG1"]), 201)
        finally:
            before.stop()
        styles = os.path.join(data, "styles", "TOLCORSAS")
        with open(styles) as f:
            text = f.read()
        with open(styles, "w") as f:
            f.write(text.replace("C2D; 8115; 9475;", "C2D; 8115; 9575;"))
        after = browser.Server(TOOL, data, WEB, ("--store", self.store))
        try:
            self.driver.get(after.url + "/")
            self.wait(lambda d: len(self.css("#make-file option")) > 1)
            if not self.el("sign-out").is_displayed():
                self.sign_in()
            self.open_quotes()
            self.change(self.row_button(self.rows()[0], "Open").click)
            self.wait(lambda d: self.el("differences").is_displayed())
            shown = self.el("differences-list").text
            self.assertIn("The price data of this model changed since the quote was saved", shown)
            self.assertIn("Style list: 9475 -> 9575", shown)
            self.assertIn("Total list: ", shown)
            self.assertEqual(browser.active(self.driver), self.el("differences-close"))
            self.assert_accessible("differences")
            self.el("differences-close").click()
            expected = browser.quote_json(TOOL, data, CORSA, ["PKG1"])
            self.assertEqual(page_test.shown_number(self.css("[data-figure='total.list']")[0].text),
                             str(expected["summary"]["total"]["list"]))
        finally:
            after.stop()

    def test_the_saved_quotes_from_the_keyboard_alone(self):
        self.sign_in()
        self.delete_every_quote()
        for customer in ("Cy Ames", "Bo Sun"):
            self.assertEqual(self.save_by_api(customer, ["PKG1"]), 201)

        def key(*keys):
            browser.press_keys(self.driver, *keys)

        def active():
            return browser.active(self.driver)

        def tab_to(label, limit=80):
            found = browser.tab_until(self.driver, lambda e: label in (e.get_attribute("aria-label"),
                                                                      e.get_attribute("id")), limit)
            self.assertIsNotNone(found, f"{label} never reached by Tab")

        tab_to("open-quotes")
        key(Keys.ENTER)
        self.wait(lambda d: len(self.rows()) == 2)
        tab_to("Open the quote for Bo Sun")
        key(Keys.ARROW_DOWN)
        self.assertEqual(active().get_attribute("aria-label"), "Open the quote for Cy Ames")
        key(Keys.ARROW_UP)
        self.assertEqual(active().get_attribute("aria-label"), "Open the quote for Bo Sun")
        self.change(lambda: key(Keys.ENTER))
        self.assert_shows_quote(["PKG1"])
        tab_to("save-quote", limit=200)
        key(Keys.ENTER)
        self.wait(lambda d: self.el("save-dialog").is_displayed())
        self.assertEqual(active().get_attribute("id"), "save-customer")
        key(Keys.ESCAPE)
        self.wait(lambda d: not self.el("save-dialog").is_displayed())
        tab_to("open-quotes", limit=200)
        key(Keys.ENTER)
        self.wait(lambda d: len(self.rows()) == 2)
        tab_to("Delete the quote for Cy Ames")
        key(Keys.ENTER)
        self.wait(lambda d: self.el("delete-dialog").is_displayed())
        self.assertEqual(active().get_attribute("id"), "delete-cancel")
        ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        self.assertEqual(active().get_attribute("id"), "delete-confirm")
        key(Keys.ENTER)
        self.wait(lambda d: len(self.rows()) == 1)
        self.assertIn("Bo Sun", self.rows()[0].text)


def load_tests(loader, tests, pattern):
    """Only the tests of this file, not those of the page it builds on."""
    return unittest.TestSuite(SavedQuotesTest(name) for name in SavedQuotesTest.__dict__ if name.startswith("test_"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
