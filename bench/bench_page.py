"""The page's benchmark: one selection's round trip on loopback, at the
server under 8 browsers' worth of load and in a headless Chromium through
the Performance API, and the page's first view in bytes and in time to show
the make files.  Goals: the round trip under 5 ms at p99 at the server with
that load; a change shown within one frame of its answer (the page changed
within 16 ms of the answer, so the next frame shows it); the first view
under 100 KB.  GET /v1/health, which prices nothing, is the reference
the round trip is also given against.  Exits 1 when a goal is missed.

usage: bench_page.py TOOL DATA WEB [ROUNDS]"""
import http.client
import json
import multiprocessing
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser  # noqa: E402

TOOL, DATA, WEB = sys.argv[1:4]
ROUNDS = int(sys.argv[4]) if len(sys.argv) > 4 else 400
BROWSERS = 8
# The codes a dealer might press on the Corsa, one after another.
CODES = ["PKG1", "CALEM", "TRANS2", "DEFOG", "CRUISE", "TILT", "PWRWIN", "PWRLK", "RADIO2", "ABS", "FOG", "TIRE2"]


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def one_client(args):
    host, port, path, bodies = args
    connection = http.client.HTTPConnection(host, port, timeout=10)
    times = []
    for body in bodies:
        start = time.perf_counter()
        if body is None:
            connection.request("GET", path)
        else:
            connection.request("POST", path, body, {"Content-Type": "application/json"})
        reply = connection.getresponse()
        reply.read()
        times.append((time.perf_counter() - start) * 1000)
        if reply.status != 200:
            raise RuntimeError(f"{path} answered {reply.status}")
    connection.close()
    return times


def loaded_round_trips(host, port, path, bodies):
    """BROWSERS clients, each a process of its own with its own connection,
    send their requests one after another, all at once; every request's
    time in ms."""
    with multiprocessing.Pool(BROWSERS) as pool:
        return [t for times in pool.map(one_client, [(host, port, path, bodies)] * BROWSERS) for t in times]


def selection_bodies(rounds):
    vehicle = {"make_file": 1, "make": "TOLLAND", "model": "Corsa", "style": "C2D"}
    return [json.dumps(dict(vehicle, select=CODES[:1 + i % len(CODES)])) for i in range(rounds)]


def report(name, values, unit="ms"):
    print(f"  {name}: median {statistics.median(values):.3f} {unit}, p99 {percentile(values, 99):.3f} {unit}"
          f" ({len(values)} samples)")


def in_the_browser(url):
    driver = browser.start_chromium(1280, 800)
    try:
        driver.get(url + "/")
        browser.wait_for(driver, lambda d: d.execute_script(
            "return performance.getEntriesByName('make-files-shown').length"))
        first = driver.execute_script("""
            const nav = performance.getEntriesByType('navigation')[0];
            const bytes = performance.getEntriesByType('resource').reduce((n, r) => n + r.transferSize, nav.transferSize);
            return {bytes, shown: performance.getEntriesByName('make-files-shown')[0].startTime};""")
        from selenium.webdriver.support.ui import Select
        from selenium.webdriver.common.by import By
        Select(driver.find_element(By.ID, "make-file")).select_by_value("1")
        Select(driver.find_element(By.ID, "make")).select_by_value("TOLLAND")
        Select(driver.find_element(By.ID, "model")).select_by_value("Corsa")
        browser.wait_for(driver, lambda d: d.find_elements(By.CSS_SELECTOR, "input[name=style][value=C2D]"))
        driver.find_element(By.CSS_SELECTOR, "input[name=style][value=C2D]").click()
        browser.wait_for(driver, lambda d: d.execute_script("return window.pricedeskTimings.length") == 1)
        for i in range(60):
            code = CODES[i % len(CODES)]
            count = driver.execute_script("return window.pricedeskTimings.length")
            driver.find_element(By.CSS_SELECTOR, f"li.option[data-code='{code}'] button").click()
            browser.wait_for(driver, lambda d: d.execute_script("return window.pricedeskTimings.length") > count)
        timings = driver.execute_script("return window.pricedeskTimings")[1:]
        return first, timings
    finally:
        browser.stop_chromium(driver)


def main():
    server = browser.Server(TOOL, DATA, WEB)
    host, port = server.url[len("http://"):].rsplit(":", 1)
    try:
        loaded_round_trips(host, int(port), "/v1/quote", selection_bodies(50))  # the models read, the workers warm
        health = loaded_round_trips(host, int(port), "/v1/health", [None] * ROUNDS)
        quote = loaded_round_trips(host, int(port), "/v1/quote", selection_bodies(ROUNDS))
        first, timings = in_the_browser(server.url)
    finally:
        server.stop()
    print(f"server side, {BROWSERS} clients at once on loopback:")
    report("GET /v1/health (reference)", health)
    report("POST /v1/quote, one selection", quote)
    print(f"  selection / reference at the median: {statistics.median(quote) / statistics.median(health):.2f}")
    print("in the browser (Performance API):")
    renders = [t["render"] for t in timings]
    report("selection round trip", [t["roundTrip"] for t in timings])
    report("answer to the page changed", renders)
    report("answer to the next frame, the change in it", [t["frame"] for t in timings])
    print(f"first view: {first['bytes']} bytes, make files shown at {first['shown']:.1f} ms")
    missed = []
    if percentile(quote, 99) >= 5:
        missed.append("the round trip at p99 is not under 5 ms")
    if percentile(renders, 99) >= 16:
        missed.append("a change is not shown within one frame of its answer")
    if first["bytes"] >= 100 * 1024:
        missed.append("the first view is not under 100 KB")
    for m in missed:
        print("goal missed: " + m)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
