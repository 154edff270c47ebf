/*
 * Builds the HTML section for one image as a single string, from the fields its row recorded and
 * the findings of its search. The section runs from status and fields through the trust paragraph
 * and the note on the search to the figures, and ends with the table of turns. It stops early,
 * closing its own tag, when there is no search to show or when there are no pictures. The helpers
 * before it each turn one piece into text or markup and keep no state. File name, reason and
 * diagnostic go through escape_html, while ids and picture URIs are inserted as given.
 */
#include "report/image_section.hpp"

#include "report/consistency.hpp"
#include "report/escape.hpp"
#include "report/image_charts.hpp"
#include "report/sampling.hpp"
#include "report/svg_plot.hpp"
#include "trust/warnings.hpp"

namespace anglerot::report {

namespace {

// Each strip column is shown this many pixels wide.
constexpr int strip_zoom = 8;

// The step is a thousandth of the grey range but at least 0.01: a range of 200 gives 0.2, a range
// of 5 would give 0.005 and is raised to 0.01.
std::string scale_text(const GreyScale& s) {
    const double step = std::max((s.high - s.low) / 1000, 0.01);
    return "black " + tick_text(s.low, step) + ", white " + tick_text(s.high, step);
}

// Only the width is stretched, by strip_zoom; the height stays one screen pixel per picture row. A
// picture 20 columns wide is shown 160 pixels wide. `uri` and `alt` go into the attributes
// unchanged, so they must already be valid there.
std::string strip_image(const std::string& uri, const Reduced& r, const std::string& alt) {
    return "<img class=\"strip\" src=\"" + uri + "\" width=\"" + std::to_string(r.picture.width * strip_zoom) +
           "\" height=\"" + std::to_string(r.picture.height) + "\" alt=\"" + alt + "\">";
}

// Names the kind for the table of turns. A new TurnKind needs its own case here, or its cell stays
// blank.
const char* kind_text(run::TurnKind kind) {
    switch (kind) {
        case run::TurnKind::trial: return "trial";
        case run::TurnKind::probe_ahead: return "probe ahead";
        case run::TurnKind::probe_behind: return "probe back";
    }
    return "";
}

// Gives a phrase that completes "the search ...", without a capital or a full stop, because
// image_section puts it inside two longer sentences: the note and the caption of the search path.
// Keep new wordings in that form.
std::string end_text(const Findings& f, const ImageRow& row) {
    const run::SearchOutcome& o = f.trace.outcome;
    switch (o.end) {
        case run::SearchEnd::result:
            return "chose trial " + std::to_string(o.chosen) + " of " + std::to_string(o.trials) + ": " +
                   angle_text(o.degrees, f, row) + " degrees";
        case run::SearchEnd::no_bright_column: return "found no bright column and made no trial";
        case run::SearchEnd::no_convergence:
            return "did not converge in " + std::to_string(o.trials) + " trials";
        case run::SearchEnd::no_positive_peak:
            return "made " + std::to_string(o.trials) + " trials, none with a positive peak";
    }
    return "";
}

// Lists the turns in trace order inside a closed <details>, so a long search does not stretch the
// page. The first column counts all turns from 1, probes included, so it runs ahead of the trial
// number once a probe has been made.
std::string turns_table(const Findings& f, const ImageRow& row) {
    const run::SearchTrace& trace = f.trace;
    std::string out = "<details><summary>All " + std::to_string(trace.turns.size()) +
                      " turns</summary><table class=\"turns\"><thead><tr><th>turn</th><th>trial</th><th>kind</th>"
                      "<th>angle (degrees)</th><th>peak</th></tr></thead><tbody>";
    for (std::size_t i = 0; i < trace.turns.size(); ++i) {
        const run::TracedTurn& t = trace.turns[i];
        // The kind is tested as well as the number, so a probe that carries the chosen trial's
        // number is not highlighted.
        const bool chosen = t.kind == run::TurnKind::trial && t.trial == trace.outcome.chosen;
        out += std::string(chosen ? "<tr class=\"chosen\">" : "<tr>") + "<td>" + std::to_string(i + 1) + "</td><td>" +
               std::to_string(t.trial) + "</td><td>" + kind_text(t.kind) + "</td><td>" + angle_text(t.degrees, f, row) +
               "</td><td>" + std::to_string(t.peak) + "</td></tr>";
    }
    return out + "</tbody></table></details>";
}

// What each warning word of the trust columns means.
std::string_view warning_meaning(const std::string& word) {
    // An exact match is needed. A word missing from the list still gets its line among the
    // warnings, with the fallback text as its meaning.
    for (const result::WarningWord& w : result::warning_words)
        if (word == w.word) return w.meaning;
    return "not a word this report knows";
}

// The bracket, the fit and the warnings, as the row holds them.
std::string trust_text(const ImageRow& row) {
    // A run that failed gets no paragraph at all, which differs from a measured row without
    // assessment: that one is told why nothing is shown.
    if (!row.status.measured()) return {};
    if (!assessed(row))
        return "<p class=\"trust\">The row holds no range, fit or warnings: it was written before them.</p>";
    // Whether a value counts as present is decided by whether it reads as a number, but what is
    // printed is its text, so the page shows the same digits as the row.
    const bool fit = row.trust.fit_angle.number().has_value(), error = row.trust.fit_error.number().has_value();
    const std::string range = range_text(row);
    std::string out = "<p class=\"trust\">";
    // The closing parenthesis is how this code recognises that range_text put an open side into
    // words. A change of wording there that moves the parenthesis also changes when the remark
    // about the unseen side appears.
    if (!range.empty())
        out += "The peaks allow <span class=\"key-bracket\">" + range + "</span>" +
               (range.ends_with(")") ? ": the search never saw the peak fall on that side" : "") + ". ";
    else
        out += "No range: the search chose no trial. ";
    if (fit)
        out += "A line fitted to the bright feature gives <span class=\"key-fit\">" + row.trust.fit_angle.text() +
               (error ? " &#177; " + row.trust.fit_error.text() : std::string()) + " degrees</span>. ";
    else
        out += "No line-like feature to fit. ";
    if (row.trust.warnings.empty()) return out + "No warning.</p>";
    // The paragraph is closed before the list starts, because HTML does not allow a <ul> inside a
    // <p>.
    out += "Warnings:</p><ul class=\"warnings\">";
    for (const std::string& word : warning_words(row.trust.warnings))
        out += "<li><b>" + escape_html(word) + "</b>: " + std::string(warning_meaning(word)) + "</li>";
    return out + "</ul>";
}

}  // namespace

// Appends the parts in reading order and leaves out fields that are empty. Each early return has
// to close the <section> opened at the top, or the following images would end up nested in this
// one.
std::string image_section(std::size_t number, const std::string& id, const ImageRow& row, const Findings& f,
                          const std::string& unusual) {
    const std::string name = escape_html(row.file);
    std::string out = "<section class=\"image\" id=\"" + id + "\"><h3>" + std::to_string(number) + ". <span class=\"file\">" +
                      name + "</span></h3><p>Status <b>" + escape_html(result::status_text(row.status)) + "</b> (" +
                      result::status_meaning(row.status) + ")";
    if (!row.angle.empty()) out += "; angle <b>" + escape_html(row.angle.text()) + "</b> degrees";
    if (!row.trials.empty()) out += "; " + escape_html(row.trials.text()) + " trials";
    if (!row.column.empty()) out += "; brightest column " + escape_html(row.column.text());
    out += ".";
    if (!unusual.empty()) out += " <span class=\"unusual\">Stands out: " + escape_html(unusual) + ".</span>";
    out += "</p>" + trust_text(row);
    if (!row.reason.empty()) out += "<p class=\"reason\">Why: " + escape_html(row.reason) + ".</p>";
    if (!row.diagnostic.empty()) out += "<pre class=\"diagnostic\">" + escape_html(row.diagnostic) + "</pre>";
    if (!f.searched) {
        out += "<p class=\"note\">No search to show: " + escape_html(f.why_not) + ".</p>";
        return out + "</section>";
    }
    // The agreement with the row is stated here, not tested, so `searched` must be set only for a
    // search that has already been compared with it. The row's has_records decides whether the
    // printed angles are mentioned too.
    out += "<p class=\"note\">" + std::string(f.searched_again ? "Measured again" : "Searched by its worker") + ": " +
           std::to_string(f.width) + " x " + std::to_string(f.height) +
           " pixels; the search " + end_text(f, row) + (row.has_records ? "; it agrees with the run's row and every angle the run printed."
                                           : "; it agrees with the row (kept from an earlier run, whose printed angles are gone).") + "</p>";
    // Without pictures the section ends here, which also drops the search path and the table of
    // turns even though the trace may hold turns.
    if (!f.pictures) return out + "</section>";
    const Pictures& p = *f.pictures;
    const run::SearchOutcome& o = f.trace.outcome;
    out += "<div class=\"figures\"><figure>" + marked_thumbnail(id, f, row) + "<figcaption>The image, each pixel the mean of " +
           std::to_string(p.thumbnail.block_columns) + " x " + std::to_string(p.thumbnail.block_rows) +
           " image pixels; grey scale from the 1st to the 99th percentile of those means (" +
           scale_text(p.thumbnail.scale) + ").";
    // With no bright column there is no strip and no centre to point at, so the caption stops
    // after the grey scale.
    if (o.end != run::SearchEnd::no_bright_column) {
        const run::Centre centre = run::turning_centre(f.width, f.height);
        const int first = run::strip_start(o.peak_column);
        // The last column is inclusive, hence the minus 1. Strip columns count from 1, so strip
        // column c is image column first - 1 + c: with a strip starting at 101 and a centre at
        // 300, the centre lies at image column 400, which is beyond the edge of an image 380 wide.
        out += " <span class=\"key-column\">Red</span>: brightest column " + std::to_string(o.peak_column) +
               ". <span class=\"key-strip\">Blue band</span>: the strip, columns " + std::to_string(first) + " to " +
               std::to_string(first + run::strip_width - 1) + ". <span class=\"key-centre\">Cross</span>: the turning centre (" +
               coordinate(centre.x) + ", " + coordinate(centre.y) + ") in strip columns, image column " +
               coordinate(first - 1 + centre.x) + (first - 1 + centre.x > f.width ? ", beyond the image's right edge" : "") + ".";
        // Yellow needs a chosen trial. The purple line depends on the row's fit instead, so either
        // can be named without the other.
        if (o.end == run::SearchEnd::result)
            out += " <span class=\"key-tilt\">Yellow</span>: a line through the bright feature (brightest column, "
                   "middle row) at the measured tilt.";
        if (row.trust.fit_angle.number())
            out += " <span class=\"key-fit\">Purple</span>: the same at the fitted line's tilt.";
    }
    out += "</figcaption></figure>";
    // A search without turns has nothing to plot; the table at the end of the section follows the
    // same test.
    if (!f.trace.turns.empty())
        out += "<figure>" + search_path_chart(id, f, row) + "<figcaption>Each turn of the strip in the order the search made "
               "them (grey line); the search " + end_text(f, row) + ". <span class=\"key-bracket\">Green band</span>: the range "
               "the peaks allow; <span class=\"key-fit\">purple line</span>: the fitted line's angle.</figcaption></figure>";
    // An empty URI means there is no strip picture. The second picture and the words about it hang
    // on `turned`, and so does the dereference of chosen_turn: `turned` must be set only when the
    // trace has a chosen turn.
    if (!p.strip_before_uri.empty()) {
        out += "<figure class=\"strips\"><div>" + strip_image(p.strip_before_uri, p.strip_before, "strip before the turn");
        if (p.turned) out += strip_image(p.strip_after_uri, p.strip_after, "strip after the turn");
        out += "</div><figcaption>The strip before the turn" +
               std::string(p.turned ? " and after turning it through the chosen angle (" +
                                          angle_text(chosen_turn(f.trace)->degrees, f, row) + " degrees)"
                                    : "") +
               ", side by side. Each column shown " + std::to_string(strip_zoom) + " pixels wide, each shown row (1 pixel) the mean of " +
               std::to_string(p.strip_before.block_rows) + " image rows; grey scale from the 1st to the 99th percentile of the strip before the turn (" +
               scale_text(p.strip_before.scale) + "), the same for both." +
               std::string(p.turned ? " Black areas of the turned strip are cells the turn brought in from outside "
                                      "the strip, where it had no image to take."
                                    : "") +
               "</figcaption></figure>";
    }
    // Closes the "figures" block that was opened before the thumbnail, so the table of turns
    // stands below the figures rather than beside them.
    out += "</div>";
    if (!f.trace.turns.empty()) out += turns_table(f, row);
    return out + "</section>";
}

}  // namespace anglerot::report
