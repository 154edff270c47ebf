/*
 * Puts the whole report together as one HTML string: heading, summary tables, two plots, the table
 * of all images and the sections of the images the plan picked. The angles, their printed texts
 * and the section ids are gathered first, because the summary, the plots and the table draw on
 * them. Rows, findings, ids and the plan's lists are matched by index, so they must stay in the
 * same order. An empty id means that the image has no section, and the table then writes its name
 * without a link.
 */
#include "report/page.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "report/batch_charts.hpp"
#include "report/escape.hpp"
#include "report/image_section.hpp"
#include "report/page_style.hpp"
#include "report/sampling.hpp"
#include "report/statistics.hpp"
#include "report/svg_plot.hpp"
#include "trust/warnings.hpp"

namespace anglerot::report {

namespace {

// Statuses in a fixed order: exit statuses by number, then signals by number.
bool status_before(const result::RowStatus& a, const result::RowStatus& b) {
    // When just one of the two is a signal, the exit status comes first: exit 3 sorts before
    // signal 2. Two statuses of the same sort with the same number count as equal, so the
    // summary's map puts them on one line.
    const bool a_signal = a.status == result::Status::killed, b_signal = b.status == result::Status::killed;
    if (a_signal != b_signal) return b_signal;
    return result::status_number(a) < result::status_number(b);
}

// A quartile that is some image's angle reads as that angle does in rota.in.
std::string number(double v, double step, const std::map<double, std::string>& angle_texts) {
    // The lookup needs the very same double. A quartile that falls on an image's angle finds that
    // angle's text, while one interpolated between two, such as 2.0 between 1.5 and 2.5, is
    // usually not in the map and is formatted with `step`.
    const auto known = angle_texts.find(v);
    return known != angle_texts.end() ? known->second : tick_text(v, step);
}

// The measured images with and without warnings, and how often each word came.
std::string warnings_table(const std::vector<ImageRow>& rows) {
    // Each measured row adds to exactly one of with, without and unassessed. The other two
    // counters run across that split: fitted counts assessed rows whose angle, fit and error all
    // read as numbers, and outside is a part of fitted.
    std::size_t with = 0, without = 0, unassessed = 0, fitted = 0, outside = 0;
    std::vector<std::pair<std::string, std::size_t>> words;  // in the order first met
    for (const ImageRow& row : rows) {
        if (!row.status.measured()) continue;
        if (!assessed(row)) {
            ++unassessed;
            continue;
        }
        const std::optional<double> angle = row.angle.number(), fit = row.trust.fit_angle.number(),
                                    error = row.trust.fit_error.number();
        if (angle && fit && error) {
            ++fitted;
            // The comparison yields 0 or 1, which is added to the count. With a multiple of 3, an
            // angle of -1.20 against a fit of -1.00 with error 0.05 differs by 0.20, more than
            // 0.15, and counts; a difference exactly at the limit does not. The table label below
            // spells out the 3 as plain text, so it has to change together with the constant.
            outside += std::fabs(*angle - *fit) > trust::fit_error_multiple * *error;
        }
        if (row.trust.warnings.empty()) {
            ++without;
            continue;
        }
        ++with;
        for (const std::string& word : warning_words(row.trust.warnings)) {
            // A linear search keeps the words in the order first met, which a map would lose. A
            // row with two different words adds to both, so the word counts can sum to more than
            // the number of images with warnings.
            const auto known = std::find_if(words.begin(), words.end(), [&](const auto& w) { return w.first == word; });
            if (known == words.end())
                words.emplace_back(word, 1);
            else
                ++known->second;
        }
    }
    std::string out = "<table class=\"warnings\"><thead><tr><th colspan=\"2\">images with an angle</th></tr></thead>"
                      "<tbody><tr><td>without a warning</td><td class=\"num\">" + std::to_string(without) +
                      "</td></tr><tr class=\"unusual\"><td>with warnings</td><td class=\"num\">" + std::to_string(with) +
                      "</td></tr>";
    // This line and the next appear only when they have something to count, so a batch without
    // older rows or fits gets a shorter table.
    if (unassessed > 0)
        out += "<tr><td>rows from before the warnings</td><td class=\"num\">" + std::to_string(unassessed) +
               "</td></tr>";
    if (fitted > 0)
        out += std::string(outside > 0 ? "<tr class=\"unusual\">" : "<tr>") +
               "<td>angle outside fit_angle &#177; 3 standard errors</td><td class=\"num\">" +
               std::to_string(outside) + " of " + std::to_string(fitted) + "</td></tr>";
    for (const auto& [word, count] : words)
        out += "<tr><td class=\"word\">" + escape_html(word) + "</td><td class=\"num\">" + std::to_string(count) +
               "</td></tr>";
    return out + "</tbody></table>";
}

// Writes three tables side by side and then the note on how to read them. The texts of the angles
// come in as a map so that a quartile can be shown in an image's own digits.
std::string summary(const std::vector<ImageRow>& rows, const std::optional<Spread>& spread, const DetailPlan& plan,
                    const std::map<double, std::string>& angle_texts) {
    // The comparator is a plain function pointer, so it must be handed to the constructor; a map
    // built without it would call a null pointer. Statuses that no image had do not appear, since
    // entries arise from counting.
    std::map<result::RowStatus, std::size_t, decltype(&status_before)> counts(&status_before);
    for (const ImageRow& row : rows) ++counts[row.status];
    std::string out = "<section id=\"summary\"><h2>Summary</h2><div class=\"figures\"><table class=\"statuses\">"
                      "<thead><tr><th>status</th><th>meaning</th><th>images</th></tr></thead><tbody>";
    for (const auto& [status, count] : counts)
        out += std::string(status.measured() ? "<tr>" : "<tr class=\"failed\">") + "<td>" +
               escape_html(result::status_text(status)) + "</td><td>" + result::status_meaning(status) + "</td><td class=\"num\">" + std::to_string(count) + "</td></tr>";
    out += "<tr><th colspan=\"2\">all images</th><th class=\"num\">" + std::to_string(rows.size()) +
           "</th></tr></tbody></table>";
    out += "<table class=\"spread\"><thead><tr><th colspan=\"2\">angles in rota.in (degrees)</th></tr></thead><tbody>";
    // The step follows the interquartile range within two limits. Quartiles of -1.30 and -1.10
    // give 0.2 / 1000 = 0.0002; a range of 50 would give 0.05 and is held at 0.01; equal quartiles
    // give 0 and are raised to 1e-7, so the step is never zero.
    if (spread) {
        // Enough decimals to tell the quartiles apart, never more than 7.
        const double step = std::max(std::min((spread->q3 - spread->q1) / 1000, 0.01), 1e-7);
        const std::pair<const char*, double> lines[] = {{"smallest", spread->min},   {"lower quartile", spread->q1},
                                                        {"median", spread->median},  {"upper quartile", spread->q3},
                                                        {"largest", spread->max},    {"interquartile range", spread->q3 - spread->q1}};
        out += "<tr><td>images with an angle</td><td class=\"num\">" + std::to_string(spread->count) + "</td></tr>";
        for (const auto& [label, value] : lines)
            out += "<tr><td>" + std::string(label) + "</td><td class=\"num\">" + number(value, step, angle_texts) + "</td></tr>";
    } else {
        out += "<tr><td colspan=\"2\">no image gave an angle</td></tr>";
    }
    // The limits named in this note, 1.5 interquartile ranges and a tenth of the median, are fixed
    // text. The plan brings only the resulting count, so a change to the rule that marks images
    // must be repeated in these words.
    out += "</tbody></table>" + warnings_table(rows) +
           "</div><p class=\"note\">Which number to report: fit_angle &#177; fit_error, from a line fitted through "
           "the bright feature; angle is the method's result (rota.in), exact and reproducible, and can be far from it. "
           "Both are the turn that stands the feature upright, minus its tilt. Quartiles interpolate linearly between the nearest ranks. "
           "An image stands out when its run failed, when it has a warning, or when its angle, trial count or brightest column lies more "
           "than 1.5 interquartile ranges (and more than a tenth of the median's size) beyond the quartiles of "
           "the batch: " +
           std::to_string(plan.unusual_count) + " of " + std::to_string(rows.size()) +
           " do. Every image whose run reached the search has its search traced turn by turn, by the worker "
           "that measured it or, for rows of an earlier run and when the program itself ran, by the program's "
           "own library afterwards; its trials, brightest column, angle and, for the images measured by this "
           "run, every angle it printed agree.</p></section>";
    return out;
}

// The table comes in blocks of this many rows, each a table of its own that
// the browser lays out only when it comes into view (content-visibility): a
// single table of 10,000 rows takes seconds to lay out before the page shows.
constexpr std::size_t rows_per_block = 500;

// The number to report, as the CSV holds it: the fit and its standard error.
std::string fit_text(const ImageRow& row) {
    // Returns finished HTML: the values are escaped here and the plus-minus sign is an entity, so
    // the caller must not escape it again. No fit gives an empty cell, and a fit without an error
    // stands alone.
    if (row.trust.fit_angle.empty()) return {};
    std::string out = escape_html(row.trust.fit_angle.text());
    if (!row.trust.fit_error.empty()) out += " &#177; " + escape_html(row.trust.fit_error.text());
    return out;
}

// Writes one row per image, with or without a section. `ids` and `plan.unusual` are read at the
// row's index and must be as long as `rows`.
std::string images_table(const std::vector<ImageRow>& rows, const DetailPlan& plan,
                         const std::vector<std::string>& ids) {
    std::string out = "<section id=\"images\"><h2>All images</h2>";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A block opens at every multiple of rows_per_block and first closes the one before it.
        // With 1200 rows, blocks open at indexes 0, 500 and 1000, and the last holds 200 rows.
        if (i % rows_per_block == 0) {
            if (i > 0) out += "</tbody></table></div>";
            // Fixed column widths keep the blocks' columns in line.
            out += "<div class=\"rows\"><table class=\"images\"><colgroup><col class=\"c-number\"><col class=\"c-file\">"
                   "<col class=\"c-status\"><col class=\"c-angle\"><col class=\"c-fit\"><col class=\"c-trials\">"
                   "<col class=\"c-column\"><col class=\"c-warnings\"><col><col></colgroup><thead><tr><th>#</th>"
                   "<th>file</th><th>status</th><th>angle (degrees)</th><th>fit_angle &#177; fit_error</th><th>trials</th>"
                   "<th>brightest column</th><th>warnings</th><th>reason</th><th>diagnostic</th></tr></thead><tbody>";
        }
        const ImageRow& row = rows[i];
        // Failure goes before standing out: a failed image that the plan also marks as unusual is
        // styled as failed.
        const char* row_class = !row.status.measured() ? " class=\"failed\"" : !plan.unusual[i].empty() ? " class=\"unusual\"" : "";
        const std::string name = escape_html(row.file);
        // The link is written only for an image with an id, as no other has a section to jump to.
        out += "<tr" + std::string(row_class) + "><td class=\"num\">" + std::to_string(i + 1) + "</td><td class=\"file\">" +
               (ids[i].empty() ? name : "<a href=\"#" + ids[i] + "\">" + name + "</a>") + "</td><td>" +
               escape_html(result::status_text(row.status)) + "</td><td class=\"num\">" + escape_html(row.angle.text()) +
               "</td><td class=\"num fit\">" + fit_text(row) + "</td><td class=\"num\">" + escape_html(row.trials.text()) +
               "</td><td class=\"num\">" + escape_html(row.column.text()) + "</td><td>" +
               escape_html(warning_list(row.trust.warnings)) + "</td><td class=\"reason\">" + escape_html(row.reason) +
               "</td><td>" + escape_html(row.diagnostic) + "</td></tr>";
    }
    // Closes the last block. Without rows no block was opened, so there is nothing to close.
    if (!rows.empty()) out += "</tbody></table></div>";
    return out + "</section>";
}

// Says which images got sections. With 40 unusual images of which 25 are shown, it reads "25 of 40
// (the first in input order)"; with all 40 shown, it ends in "(all)".
std::string plan_text(const DetailPlan& plan) {
    if (plan.all()) return "Every image has a section of its own.";
    return "This batch is large: sections for " + std::to_string(plan.unusual_shown + plan.usual_shown) +
           " images only. Failed or standing out: " + std::to_string(plan.unusual_shown) + " of " +
           std::to_string(plan.unusual_count) + (plan.unusual_shown < plan.unusual_count ? " (the first in input order)" : " (all)") +
           ". The others: " + std::to_string(plan.usual_shown) + " of " + std::to_string(plan.usual_count) +
           ", evenly spread over the input order. The table above lists every image.";
}

}  // namespace

// Turns an index from 0 into an anchor counted from 1, so index 0 gives "image-1", in step with
// the number shown in the table and in the section's heading.
std::string section_id(std::size_t index) { return "image-" + std::to_string(index + 1); }

// Needs `plan.detailed` and `plan.unusual` to have an entry for each row, and `findings` an entry
// at each index the plan marks as detailed; the other findings are not read here.
std::string page(const std::vector<ImageRow>& rows, const std::vector<Findings>& findings, const DetailPlan& plan,
                 const std::string& version) {
    std::vector<double> angles;
    std::map<double, std::string> angle_texts;
    for (const ImageRow& row : rows) {
        const std::optional<double> v = row.angle.number();
        // A row counts towards the spread and the histogram only if it was measured and its angle
        // reads as a number, so a failed run cannot shift the quartiles.
        if (!row.status.measured() || !v) continue;
        angles.push_back(*v);
        // emplace keeps the first text for a value: if one row holds "1.5" and a later one "1.50",
        // the summary shows "1.5".
        angle_texts.emplace(*v, row.angle.text());
    }
    const std::optional<Spread> spread = spread_of(angles);
    // The ids are complete before any part is written, because the chart and the table receive
    // them ahead of the sections they point to.
    std::vector<std::string> ids(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (plan.detailed[i]) ids[i] = section_id(i);

    // The style sheet is written into the page itself, which is why the policy has to allow inline
    // styles. A picture given as a file path or a web address would be blocked, so pictures must
    // be embedded.
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        // Nothing on the page runs or loads from elsewhere: no script at all,
        // images from data: URIs only.
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
        "style-src 'unsafe-inline'\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>anglerot-batch report: " + std::to_string(rows.size()) + " images</title><style>" +
        page_style + "</style></head><body>";
    out += "<h1>Angles of " + std::to_string(rows.size()) + " images</h1><p class=\"note\">Written by anglerot-batch " +
           escape_html(version) + ". Angles in degrees as anglerot writes them to rota.in: the turn that stands the "
           "bright feature upright; for a slit, negative when it leans right going down, roughly minus its tilt from "
           "the vertical and sometimes far from it.</p>";
    out += summary(rows, spread, plan, angle_texts);
    // The first chart gets all rows, since it also marks the failed ones, while the histogram gets
    // just the collected angles.
    out += "<section id=\"plots\"><h2>Angle by image</h2><p class=\"note\">In input order, usually the order the frames "
           "were taken: a drift of the instrument shows as a slope. Each angle's bar is the range the search's peaks allow; "
           "the diamonds, joined in order, are a second estimate from a line fitted to the bright feature, so that a "
           "drift shows even where the angles do not follow it. Failed images are crosses along the bottom.</p>" +
           angle_by_image_chart(rows, spread, ids) + "<h2>Histogram of the angles</h2>" +
           angle_histogram_chart(angles, spread) + "</section>";
    out += images_table(rows, plan, ids);
    out += "<section id=\"details\"><h2>Images in detail</h2><p class=\"note\">" + plan_text(plan) + "</p>";
    // Passes i + 1 as the number and ids[i] as the anchor, so heading, table row and link name the
    // same image.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (plan.detailed[i]) out += image_section(i + 1, ids[i], rows[i], findings[i], plan.unusual[i]);
    return out + "</section></body></html>\n";
}

}  // namespace anglerot::report
