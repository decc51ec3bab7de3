"""What the page's tests share: the server started on a free port, a headless
Chromium driven through chromedriver, and the data tool's own answers to
compare the page with."""
import json
import os
import shutil
import subprocess
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

# The Debian package's names; CHROMIUM and CHROMEDRIVER name others.
CHROMIUM = os.environ.get("CHROMIUM") or shutil.which("chromium") or "/usr/bin/chromium"
CHROMEDRIVER = os.environ.get("CHROMEDRIVER") or shutil.which("chromedriver") or "/usr/bin/chromedriver"


class Server:
    """pricedesk-data serve on 127.0.0.1, any free port, until stopped."""

    def __init__(self, tool, data, web, extra=()):
        self.process = subprocess.Popen(
            [tool, "serve", data, "--listen", "127.0.0.1:0", "--workers", "2", "--web", web, *extra],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if "listening on" not in line:
            self.process.kill()
            raise RuntimeError("the server did not start: " + line + self.process.stderr.read())
        self.url = "http://" + line.rsplit(" ", 1)[1].strip()

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def start_chromium(width, height):
    """A fresh headless Chromium with its own profile, which never reaches
    beyond this machine."""
    profile = tempfile.mkdtemp(prefix="pricedesk-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", f"--user-data-dir={profile}", f"--window-size={width},{height}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    set_viewport(driver, width, height)
    driver.profile_dir = profile
    return driver


def set_viewport(driver, width, height):
    """The page's own size, whatever the window around it takes."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600})


def stop_chromium(driver):
    driver.quit()
    shutil.rmtree(driver.profile_dir, ignore_errors=True)


def console_errors(driver):
    return [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]


def wait_for(driver, condition, timeout=10):
    return WebDriverWait(driver, timeout).until(lambda d: condition(d))


def vehicle_args(vehicle, selects):
    args = ["--make-file", str(vehicle["make_file"]), "--make", vehicle["make"], "--model", vehicle["model"],
            "--style", vehicle["style"]]
    for code in selects:
        args += ["--select", code]
    return args


def run_tool(tool, *args):
    done = subprocess.run([tool, *args], capture_output=True, text=True)
    if done.returncode not in (0, 1):
        raise RuntimeError(f"{tool} {' '.join(args)}: {done.stderr}")
    return done.stdout


def quote_json(tool, data, vehicle, selects, list_only=False):
    extra = ["--list-only"] if list_only else []
    return json.loads(run_tool(tool, "quote", data, *vehicle_args(vehicle, selects), *extra, "--json"))


def deal_json(tool, data, vehicle, selects, fields, schedule=False):
    typed = []
    for name, value in fields.items():
        typed += [f"--{name}", value]
    extra = ["--schedule"] if schedule else []
    return json.loads(run_tool(tool, "deal", data, *vehicle_args(vehicle, selects), *typed, *extra, "--json"))


def by_css(driver, css):
    return driver.find_elements(By.CSS_SELECTOR, css)


def press_keys(driver, *keys):
    ActionChains(driver).send_keys(*keys).perform()


def active(driver):
    return driver.switch_to.active_element


def tab_until(driver, test, limit=80):
    """Presses Tab until the focus is on an element test takes; it, or None."""
    for _ in range(limit):
        press_keys(driver, Keys.TAB)
        if test(active(driver)):
            return active(driver)
    return None
