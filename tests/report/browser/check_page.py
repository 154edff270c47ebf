"""Opens a report page in Debian's headless Chromium (through chromedriver)
and checks what a person would get: no console error, the table rows and the
plots expected, pictures decoded, and nothing run by a hostile file name.

Usage: check_page.py PAGE SCREENSHOT MEASURED EXPECTED_FILES...
MEASURED is the number of images whose search ran with trials; EXPECTED_FILES
are the file names of the table, in order (every image has its section).
"""
import os
import shutil
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--window-size=1200,900"]


def main():
    page, screenshot, measured, expected = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    problems = []
    profile = tempfile.mkdtemp(prefix="report-browser-profile.")
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in FLAGS + ["--user-data-dir=" + profile]:
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(executable_path="/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    try:
        # Any alert the page managed to call is counted, whatever the dialog does.
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
            "source": "window.__alerts = []; for (const f of ['alert', 'confirm', 'prompt'])"
                      " window[f] = (m) => { window.__alerts.push(f + ':' + m); };"})
        driver.get("file://" + os.path.abspath(page))
        try:
            problems.append("an alert opened: " + driver.switch_to.alert.text)
        except NoAlertPresentException:
            pass
        alerts = driver.execute_script("return window.__alerts")
        if alerts:
            problems.append("the page called " + ", ".join(alerts))
        for entry in driver.get_log("browser"):
            if entry["level"] in ("SEVERE", "WARNING"):
                problems.append("console: " + entry["message"])

        # textContent: the table's rows are laid out only when scrolled into view.
        files = [cell.get_attribute("textContent")
                 for cell in driver.find_elements(By.CSS_SELECTOR, "table.images tbody td.file")]
        if files != expected:
            problems.append("table files %r, expected %r" % (files, expected))
        if driver.find_elements(By.CSS_SELECTOR, "img[src='x'], img[onerror]"):
            problems.append("a file name became an img element")
        if driver.find_elements(By.TAG_NAME, "script"):
            problems.append("the page holds a script element")
        headings = [h.get_attribute("textContent")
                    for h in driver.find_elements(By.CSS_SELECTOR, "section.image h3 .file")]
        if headings != expected:
            problems.append("section headings %r, expected %r" % (headings, expected))

        plots = driver.find_elements(By.CSS_SELECTOR, "svg.plot")
        thumbs = driver.find_elements(By.CSS_SELECTOR, "svg.thumb")
        strips = driver.find_elements(By.CSS_SELECTOR, "img.strip")
        if len(plots) != 2 + measured:  # angle by image, histogram, one search path per measured image
            problems.append("%d plots, expected %d" % (len(plots), 2 + measured))
        for plot in plots:
            if not plot.find_elements(By.CSS_SELECTOR, "g.axis text.title"):
                problems.append("a plot without axis titles")
        if len(strips) != 2 * measured:
            problems.append("%d strip pictures, expected %d" % (len(strips), 2 * measured))
        for img in strips:
            if not driver.execute_script("return arguments[0].complete && arguments[0].naturalWidth === 15", img):
                problems.append("a strip picture did not decode: " + img.get_attribute("alt"))
        if len(thumbs) < measured:
            problems.append("%d thumbnails, fewer than the %d measured images" % (len(thumbs), measured))

        height = driver.execute_script("return document.documentElement.scrollHeight")
        driver.set_window_size(1200, min(height, 6000))
        driver.save_screenshot(screenshot)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    # Nothing of this browser may outlive the test.
    left = subprocess.run(["pgrep", "-f", "--", "--user-data-dir=" + profile], capture_output=True, text=True)
    if left.stdout.strip():
        problems.append("browser processes left running: " + " ".join(left.stdout.split()))
    for p in problems:
        print("FAIL:", p)
    print("browser check: %d problems, %d table rows, %d plots, screenshot %s"
          % (len(problems), len(files), len(plots), screenshot))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
