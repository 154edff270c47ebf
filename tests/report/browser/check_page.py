"""Opens a report page in Debian's headless Chromium (through chromedriver)
and checks what a person would get: no console error, the table rows (with
each row's fit and reason as the CSV has them) and the plots expected, pictures decoded, and nothing run by a hostile file name.

Usage: check_page.py PAGE SCREENSHOT ROWS_CSV MEASURED EXPECTED_FILES...
ROWS_CSV is the batch's CSV: its range and fit columns say which error bars,
fits and bracket bands the plots must draw. MEASURED is the number of images
whose search ran with trials; EXPECTED_FILES are the file names of the
table, in order (every image has its section).
"""
import csv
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


# A mark is drawn when the browser gives it a box on the page and paints it.
DRAWN = """
const e = arguments[0], r = e.getBoundingClientRect(), s = getComputedStyle(e);
const painted = (s.fill !== 'none' && parseFloat(s.fillOpacity) > 0) ||
                (s.stroke !== 'none' && parseFloat(s.strokeOpacity) > 0 && parseFloat(s.strokeWidth) > 0);
return s.display !== 'none' && s.visibility === 'visible' && parseFloat(s.opacity) > 0 && painted &&
       (r.width > 0 || r.height > 0);
"""
# The box of a mark in page pixels.
BOX = "const r = arguments[0].getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom];"


def trust_marks(driver, rows):
    """The brackets and fits of the CSV on the plots: error bars and a second
    series on the angle plot, a band and a line on each search path."""
    problems = []
    drawn = lambda e: driver.execute_script(DRAWN, e)
    box = lambda e: driver.execute_script(BOX, e)
    title = lambda e: e.find_element(By.TAG_NAME, "title").get_attribute("textContent")
    good = {name: row for name, row in rows.items() if row["status"] == "0"}
    bracketed = {n for n, r in good.items() if r["range_low"] or r["range_high"]}
    open_sided = {n for n in bracketed if not (good[n]["range_low"] and good[n]["range_high"])}
    fitted = {n for n, r in good.items() if r["fit_angle"]}
    if not bracketed or not fitted:
        problems.append("the batch gave no bracket or no fit to look for (%d, %d)" % (len(bracketed), len(fitted)))

    plot = driver.find_element(By.CSS_SELECTOR, "svg.plot[aria-label^='Angle of every image']")
    body = plot.find_element(By.CSS_SELECTOR, "g[clip-path]")
    bars = body.find_elements(By.CSS_SELECTOR, "path.range")
    if len(bars) != len(bracketed):
        problems.append("%d error bars on the angle plot, expected %d" % (len(bars), len(bracketed)))
    dots = {title(d).split(":")[0]: d for d in body.find_elements(By.CSS_SELECTOR, "circle.angle")}
    for bar in bars:
        image = title(bar).split(":")[0]
        if not drawn(bar):
            problems.append("the error bar of %s is not drawn" % image)
        elif image not in dots:
            problems.append("an error bar for %s, which has no angle dot" % image)
        else:
            # The chosen angle lies inside its bracket: the dot's centre within the bar.
            b, d = box(bar), box(dots[image])
            centre = (d[1] + d[3]) / 2
            if not (b[1] - 1 <= centre <= b[3] + 1 and abs((b[0] + b[2]) / 2 - (d[0] + d[2]) / 2) < 1):
                problems.append("the angle of %s lies off its error bar (%r, %r)" % (image, b, d))
    opens = body.find_elements(By.CSS_SELECTOR, "path.range-open")
    if len(opens) != len(open_sided) or not all(drawn(o) for o in opens):
        problems.append("%d open sides drawn on the angle plot, expected %d" % (len(opens), len(open_sided)))
    fits = body.find_elements(By.CSS_SELECTOR, "path.fit")
    if len(fits) != len(fitted) or not all(drawn(f) for f in fits):
        problems.append("%d fits drawn on the angle plot, expected %d" % (len(fits), len(fitted)))
    if len(fitted) > 1 and not [l for l in body.find_elements(By.CSS_SELECTOR, "path.fit-line") if drawn(l)]:
        problems.append("the fits are not joined in order")
    legend = plot.find_element(By.CSS_SELECTOR, "g.legend").get_attribute("textContent")
    for entry in ("range the search's peaks allow", "second estimate"):
        if entry not in legend:
            problems.append("the angle plot's legend lacks %r" % entry)

    for section in driver.find_elements(By.CSS_SELECTOR, "section.image"):
        name = section.find_element(By.CSS_SELECTOR, "h3 .file").get_attribute("textContent")
        paths = section.find_elements(By.CSS_SELECTOR, "svg.plot g[clip-path]")
        if name not in good or not paths:
            continue
        bands = paths[0].find_elements(By.CSS_SELECTOR, "rect.bracket")
        lines = paths[0].find_elements(By.CSS_SELECTOR, "path.fit-at")
        if len(bands) != (name in bracketed) or not all(drawn(b) for b in bands):
            problems.append("%s: bracket band on its search path missing or not drawn (%d found, %d expected)"
                            % (name, len(bands), name in bracketed))
        elif bands:
            # The chosen trial lies inside the bracket.
            band, ring = box(bands[0]), box(paths[0].find_element(By.CSS_SELECTOR, "circle.chosen"))
            if not band[0] - 1 <= (ring[0] + ring[2]) / 2 <= band[2] + 1:
                problems.append("%s: the chosen trial lies off the bracket band (%r, %r)" % (name, band, ring))
        if len(lines) != (name in fitted) or not all(drawn(l) for l in lines):
            problems.append("%s: fit line on its search path missing or not drawn (%d found, %d expected)"
                            % (name, len(lines), name in fitted))
    return problems


def main():
    page, screenshot, rows_csv = sys.argv[1], sys.argv[2], sys.argv[3]
    measured, expected = int(sys.argv[4]), sys.argv[5:]
    problems = []
    with open(rows_csv, newline="") as f:
        rows = {row["file"]: row for row in csv.DictReader(f)}
    trust_columns = ("range_low", "range_high", "fit_angle", "fit_error", "warnings")
    good = [row for row in rows.values() if row["status"] == "0"]
    if not good or any(column not in good[0] for column in trust_columns):
        print("FAIL: %s has no good row with the columns %s" % (rows_csv, ", ".join(trust_columns)))
        return 1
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
        # The number to report and a failed row's reason stand in the table, as the CSV has them.
        cells = driver.execute_script(
            "return [...document.querySelectorAll('table.images tbody tr')].map(r => ['file', 'fit', 'reason']"
            ".map(c => r.querySelector('td.' + c).textContent))")
        for file, fit, reason in cells:
            row = rows.get(file)
            if row is None:
                continue  # the file list above says so
            want = row["fit_angle"] + (" \u00b1 " + row["fit_error"] if row["fit_error"] else "") if row["fit_angle"] else ""
            if fit != want:
                problems.append("%s: fit cell %r, the CSV says %r" % (file, fit, want))
            if reason != row["reason"]:
                problems.append("%s: reason cell %r, the CSV says %r" % (file, reason, row["reason"]))
        if not any(reason for _, _, reason in cells) or not any(fit for _, fit, _ in cells):
            problems.append("no row of the table shows a fit and a reason")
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

        problems += trust_marks(driver, rows)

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
