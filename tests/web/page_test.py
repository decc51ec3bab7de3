"""The build-and-price page in a real headless Chromium: the whole flow on
the bundled catalogue, every figure shown compared with the data tool's
quote --json and deal --json for the same actions, one build from the
keyboard alone, and screenshots at a desk's and a phone's size.

usage: page_test.py TOOL DATA WEB ARTEFACTS"""
import os
import re
import sys
import unittest
import urllib.request

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

import browser

TOOL, DATA, WEB, ARTEFACTS = sys.argv[1:5]
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_modules", "axe-core", "axe.min.js")
WCAG = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa"]
CORSA = {"make_file": 1, "make": "TOLLAND", "model": "Corsa", "style": "C2D"}
SIZES = {"desk": (1280, 800), "phone": (390, 844)}


def shown_number(text):
    """A figure as the page shows it, as the JSON has it."""
    text = text.strip().replace(",", "")
    return None if text in ("", "–") else text


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(ARTEFACTS, exist_ok=True)
        cls.server = browser.Server(TOOL, DATA, WEB)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.expected_errors = []  # what a test provokes on purpose
        self.driver = browser.start_chromium(*SIZES["desk"])
        self.driver.get(self.server.url + "/")
        self.wait(lambda d: len(Select(self.el("make-file")).options) > 1)

    def tearDown(self):
        errors = [e["message"] for e in browser.console_errors(self.driver)
                  if not any(expected in e["message"] for expected in self.expected_errors)]
        browser.stop_chromium(self.driver)
        self.assertEqual(errors, [], "the console had errors")

    # ---- helpers ----

    def el(self, id):
        return self.driver.find_element(By.ID, id)

    def css(self, selector):
        return self.driver.find_elements(By.CSS_SELECTOR, selector)

    def wait(self, condition, timeout=10):
        return browser.wait_for(self.driver, condition, timeout)

    def screenshot(self, name):
        for size, (width, height) in SIZES.items():
            browser.set_viewport(self.driver, width, height)
            self.driver.save_screenshot(os.path.join(ARTEFACTS, f"{name}-{size}.png"))
        browser.set_viewport(self.driver, *SIZES["desk"])

    def shown_changes(self):
        return self.driver.execute_script("return window.pricedeskTimings.length")

    def change(self, action):
        """Does action and waits until the page has shown the answer."""
        before = self.shown_changes()
        action()
        self.wait(lambda d: d.execute_script("return window.pricedeskTimings.length") > before)

    def choose_vehicle(self, vehicle):
        Select(self.el("make-file")).select_by_value(str(vehicle["make_file"]))
        Select(self.el("make")).select_by_value(vehicle["make"])
        Select(self.el("model")).select_by_value(vehicle["model"])
        self.wait(lambda d: d.find_elements(By.CSS_SELECTOR, f"input[name=style][value={vehicle['style']}]"))
        self.change(lambda: self.css(f"input[name=style][value={vehicle['style']}]")[0].click())

    def press(self, code):
        self.change(lambda: self.css(f"li.option[data-code='{code}'] button")[0].click())

    # ---- what the page must show ----

    def assert_shows_quote(self, selects, list_only=False):
        expected = browser.quote_json(TOOL, DATA, CORSA, selects, list_only)
        for cell in self.css("[data-figure]"):
            row, column = cell.get_attribute("data-figure").split(".")
            want = expected["summary"][row][column]
            if list_only and column == "invoice":
                self.assertFalse(cell.is_displayed(), "an invoice figure in list-prices-only mode")
                continue
            self.assertEqual(shown_number(cell.text), None if want is None else str(want), cell.get_attribute("data-figure"))
        records = [r for r in expected["records"] if r["status"] not in ("P", "C", "c")]
        rows = self.css("li.option")
        self.assertEqual([r.get_attribute("data-code") for r in rows], [r["code"] for r in records])
        for row, rec in zip(rows, records):
            self.assertEqual(row.get_attribute("data-status"), rec["status"], rec["code"])
            prices = {p.get_attribute("data-price"): p for p in row.find_elements(By.CSS_SELECTOR, "[data-price]")}
            self.assertEqual(shown_number(prices["list"].get_attribute("textContent")),
                             None if rec["list"] is None else str(rec["list"]), rec["code"])
            if list_only:
                self.assertNotIn("invoice", prices)
            else:
                self.assertEqual(shown_number(prices["invoice"].get_attribute("textContent")),
                                 None if rec["invoice"] is None else str(rec["invoice"]), rec["code"])
            chosen = row.find_element(By.CSS_SELECTOR, "button").text
            self.assertEqual(chosen, "Deselect" if rec["code"] in selects else "Select", rec["code"])
        if list_only:
            visible = self.el("builder").text
            self.assertNotIn("Invoice", visible)
        return expected

    def assert_shows_deal(self, selects, fields):
        expected = browser.deal_json(TOOL, DATA, CORSA, selects, fields, schedule=True)
        cells = self.css("[data-deal]")
        self.assertGreater(len(cells), 40)
        for cell in cells:
            path = cell.get_attribute("data-deal").split(".")
            want = expected
            for key in path:
                want = want[int(key) - 1] if key.isdigit() and isinstance(want, list) and path[0] == "schedule" else \
                    want[int(key)] if key.isdigit() and isinstance(want, list) else want[key]
            self.assertEqual(shown_number(cell.get_attribute("textContent")), None if want is None else str(want),
                             ".".join(path))
        for name, value in expected["inputs"].items():
            inputs = self.css(f"#deal-fields input[name='{name}']")
            if name != "list-total":
                self.assertEqual(inputs[0].get_attribute("value"), value, name)

    def assert_print_view(self, selects, form, button=None):
        """The print view (of form's button, or of button) shows quote --form's printout."""
        (button or self.css(f"[data-form='{form}']")[0]).click()
        self.wait(lambda d: self.el("printout").is_displayed())
        printed = browser.run_tool(TOOL, "quote", DATA, *browser.vehicle_args(CORSA, selects), "--form", str(form))
        self.assertEqual(self.el("printout-text").get_attribute("textContent").rstrip("\n"), printed.rstrip("\n"))

    def type_deal_fields(self, fields):
        """Types each worksheet field and waits for the figures it changes."""
        for name, value in fields.items():
            box = self.css(f"#deal-fields input[name='{name}']")[0]
            box.clear()
            box.send_keys(value)
            before = self.el("deal-figures").get_attribute("innerHTML")
            box.send_keys(Keys.TAB)
            self.wait(lambda d: self.el("deal-figures").get_attribute("innerHTML") != before)

    def axe_violations(self):
        """What axe-core finds against WCAG 2.2 A and AA on the page as it stands."""
        if not self.driver.execute_script("return !!window.axe"):
            with open(AXE) as f:
                self.driver.execute_script(f.read())
        result = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document, {runOnly: {type: 'tag', values: arguments[0]}}).then("
            "r => done(r.violations.map(v => ({id: v.id, help: v.help, nodes: v.nodes.map(n => n.target.join(' '))}))),"
            "e => done([{id: 'axe failed', help: String(e), nodes: []}]));", WCAG)
        return result

    def assert_accessible(self, view):
        for scheme in ("light", "dark"):
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                        {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
            for size, (width, height) in SIZES.items():
                browser.set_viewport(self.driver, width, height)
                self.assertEqual(self.axe_violations(), [], f"{view}, {scheme}, {size}")
                self.driver.save_screenshot(os.path.join(ARTEFACTS, f"{view}-{scheme}-{size}.png"))
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
        browser.set_viewport(self.driver, *SIZES["desk"])

    # ---- the tests ----

    def test_every_view_meets_wcag_in_both_schemes_and_sizes(self):
        self.driver.set_script_timeout(60)
        self.assert_accessible("start")
        self.choose_vehicle(CORSA)
        self.press("CALEM")
        self.assert_accessible("options")
        self.press("HIALT")
        self.wait(lambda d: self.el("refusal").is_displayed())
        self.assert_accessible("refusal")
        self.change(self.css("#repairs button")[0].click)
        self.change(lambda: self.el("list-only").click())
        self.assert_accessible("list-only")
        self.css("[data-form='2']")[0].click()
        self.wait(lambda d: self.el("printout").is_displayed())
        self.assert_accessible("printout")
        self.el("printout-close").click()
        self.el("open-deal").click()
        self.wait(lambda d: self.css("[data-deal]"))
        self.el("deal-schedule").click()
        self.wait(lambda d: self.css("[data-deal^='schedule.']"))
        self.assert_accessible("deal")

    def test_the_whole_flow(self):
        Select(self.el("make-file")).select_by_value("1")
        Select(self.el("make")).select_by_value("TOLLAND")
        Select(self.el("model")).select_by_value("Corsa")
        self.wait(lambda d: len(d.find_elements(By.CSS_SELECTOR, "input[name=style]")) == 3)
        for label in self.css("#style-list label"):
            code = label.find_element(By.CSS_SELECTOR, "input").get_attribute("value")
            style = browser.quote_json(TOOL, DATA, dict(CORSA, style=code), [])
            self.assertIn(f"Invoice {style['summary']['style']['invoice']}", label.text)
            self.assertIn(f"List {style['summary']['style']['list']}", label.text)
            self.assertIn(style["vehicle"]["style"]["description"], label.text)
        self.screenshot("styles")
        self.change(lambda: self.css("input[name=style][value=C2D]")[0].click())
        self.assert_shows_quote([])
        self.el("info").find_element(By.TAG_NAME, "summary").click()
        self.assertIn("1993 Tolland Corsa", self.el("info-text").text)

        self.press("PKG1")
        self.assert_shows_quote(["PKG1"])
        self.press("CALEM")
        self.assert_shows_quote(["PKG1", "CALEM"])
        self.press("HIALT")
        dialog = self.el("refusal")
        self.wait(lambda d: dialog.is_displayed())
        self.assertIn("excluded", self.el("refusal-reason").text)
        self.assertIn("excluded by CALEM", self.el("refusal-why").text)
        self.screenshot("refusal")
        repair = self.css("#repairs button")[0]
        self.assertEqual(repair.text, "remove CALEM; select HIALT")
        self.assertEqual(self.driver.switch_to.active_element, repair)
        self.assert_shows_quote(["PKG1", "CALEM"])  # a refused selection changes nothing
        self.change(repair.click)
        self.assertFalse(dialog.is_displayed())
        expected = self.assert_shows_quote(["PKG1", "HIALT"])
        self.assertIn(str(expected["summary"]["total"]["list"]), self.el("total-live").get_attribute("textContent"))
        self.screenshot("options")

        self.el("search").send_keys("air")
        shown = [r for r in self.css("li.option") if r.is_displayed()]
        self.assertTrue(shown)
        for row in shown:
            self.assertIn("air", row.get_attribute("data-search"))
        self.assertEqual(self.el("search-count").text, f"{len(shown)} option{'' if len(shown) == 1 else 's'} found")
        self.el("search").clear()
        self.el("search").send_keys("pkg1")
        self.assertEqual([r.get_attribute("data-code") for r in self.css("li.option") if r.is_displayed()], ["PKG1"])
        self.el("search").send_keys(Keys.CONTROL, "a", Keys.DELETE)

        for form in (1, 2, 3):
            self.assert_print_view(["PKG1", "HIALT"], form)
            self.screenshot(f"printout-{form}")
            self.el("printout-close").click()

        self.el("open-deal").click()
        self.wait(lambda d: self.css("[data-deal]"))
        self.assert_shows_deal(["PKG1", "HIALT"], {})
        self.type_deal_fields({"apr": "6.9", "term": "48", "down": "1500", "tax": "7.25",
                               "residual-percent": "55", "money-factor": "0.00125"})
        self.el("deal-schedule").click()
        self.wait(lambda d: self.css("[data-deal^='schedule.']"))
        self.assert_shows_deal(["PKG1", "HIALT"], {"apr": "6.9", "term": "48", "down": "1500", "tax": "7.25",
                                                   "residual-percent": "55", "money-factor": "0.00125"})
        self.screenshot("deal")

        self.expected_errors.append("/v1/deal - Failed to load resource: the server responded with a status of 400")
        bad = self.css("#deal-fields input[name='apr']")[0]
        bad.clear()
        bad.send_keys("lots", Keys.TAB)
        self.wait(lambda d: self.el("deal-problem").is_displayed())
        self.assertIn("apr", self.el("deal-problem").text)

    def test_the_page_runs_only_its_own_files(self):
        for name in ("/", "/app.js", "/app.css"):
            with urllib.request.urlopen(self.server.url + name, timeout=10) as reply:
                policy = reply.headers["Content-Security-Policy"] or ""
                self.assertIn("default-src 'none'", policy, name)
                self.assertIn("script-src 'self'", policy, name)
                self.assertIn("frame-ancestors 'none'", policy, name)
                self.assertEqual(reply.headers["X-Content-Type-Options"], "nosniff", name)
        # The page itself works under that policy: a violation is a console error (tearDown).
        self.choose_vehicle(CORSA)
        self.press("PKG1")
        self.assert_shows_quote(["PKG1"])

    def test_what_no_change_of_this_build_gets_names_the_styles_that_offer_it(self):
        self.choose_vehicle(CORSA)
        self.press("PKG2")
        self.wait(lambda d: self.el("refusal").is_displayed())
        self.assertIn("not available with this style", self.el("refusal-reason").text)
        self.assertEqual(self.css("#repairs li"), [])
        self.assertFalse(self.el("repairs-title").is_displayed())
        self.assertEqual(self.el("other-styles").text, "Styles that offer it: C4D, C4DGL")
        self.assertEqual(self.driver.switch_to.active_element, self.el("refusal-close"))
        self.el("refusal-close").click()
        self.assertFalse(self.el("refusal").is_displayed())
        self.assert_shows_quote([])

    def test_deselecting_replays_the_rest(self):
        self.choose_vehicle(CORSA)
        for code in ("PKG1", "CALEM", "TRANS2"):
            self.press(code)
        self.assert_shows_quote(["PKG1", "CALEM", "TRANS2"])
        self.press("CALEM")
        self.assert_shows_quote(["PKG1", "TRANS2"])

    def test_list_prices_only(self):
        self.choose_vehicle(CORSA)
        self.press("PKG1")
        self.change(lambda: self.el("list-only").click())
        self.assert_shows_quote(["PKG1"], list_only=True)
        self.assertNotIn("Invoice", self.el("style-list").text)
        self.press("CALEM")
        self.assert_shows_quote(["PKG1", "CALEM"], list_only=True)
        self.screenshot("list-only")

    def test_one_build_from_the_keyboard_alone(self):
        def key(*keys):
            browser.press_keys(self.driver, *keys)

        def active():
            return browser.active(self.driver)

        def tab_to(test, limit=80):
            return browser.tab_until(self.driver, test, limit) or self.fail("never reached by Tab")

        tab_to(lambda e: e.get_attribute("id") == "make-file")
        key(Keys.ARROW_DOWN)
        self.wait(lambda d: not self.el("make").get_attribute("disabled"))
        tab_to(lambda e: e.get_attribute("id") == "make")
        while Select(self.el("make")).first_selected_option.get_attribute("value") != "TOLLAND":
            key(Keys.ARROW_DOWN)
        tab_to(lambda e: e.get_attribute("id") == "model")
        while Select(self.el("model")).first_selected_option.get_attribute("value") != "Corsa":
            key(Keys.ARROW_DOWN)
        self.wait(lambda d: self.css("input[name=style]"))
        tab_to(lambda e: e.get_attribute("name") == "style")
        self.change(lambda: key(Keys.SPACE))
        self.assertEqual(active().get_attribute("value"), "C2D")
        self.assert_shows_quote([])
        tab_to(lambda e: (e.get_attribute("aria-label") or "").startswith("Select PKG1"))
        self.change(lambda: key(Keys.ENTER))
        self.assert_shows_quote(["PKG1"])
        tab_to(lambda e: (e.get_attribute("aria-label") or "").startswith("Select CALEM"))
        self.change(lambda: key(Keys.SPACE))
        tab_to(lambda e: (e.get_attribute("aria-label") or "").startswith("Select HIALT"))
        self.change(lambda: key(Keys.ENTER))
        self.wait(lambda d: self.el("refusal").is_displayed())
        self.change(lambda: key(Keys.ENTER))  # the first repair has the focus
        self.assert_shows_quote(["PKG1", "HIALT"])
        tab_to(lambda e: e.get_attribute("id") == "open-deal", limit=200)
        self.assertNotEqual(self.driver.execute_script(
            "return getComputedStyle(document.activeElement).outlineStyle"), "none", "no visible focus")
        key(Keys.ENTER)
        self.wait(lambda d: self.css("[data-deal]"))
        self.assert_shows_deal(["PKG1", "HIALT"], {})


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
