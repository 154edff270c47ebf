#include "report/batch_charts.hpp"

#include <algorithm>
#include <cmath>

#include "report/escape.hpp"
#include "report/sampling.hpp"
#include "report/svg_plot.hpp"

namespace anglerot::report {

namespace {

// Past this many images, the marks of one kind are drawn as one path (no
// tooltip, no link): the page stays small and quick.
constexpr std::size_t most_single_marks = 1000;

// The range of the values padded by a twentieth, never empty.
Axis padded(double low, double high, std::string title) {
    double pad = (high - low) / 20;
    if (!(pad > 0)) pad = std::max(std::fabs(low) * 0.05, 0.05);
    return {low - pad, high + pad, std::move(title)};
}

}  // namespace

std::string angle_by_image_chart(const std::vector<ImageRow>& rows, const std::optional<Spread>& spread,
                                 const std::vector<std::string>& section_ids) {
    // The axis holds every angle, bracket end and fit, so that a fit that
    // drifts away from the angles stays in sight.
    std::vector<double> values;
    for (const ImageRow& row : rows) {
        double v;
        if (!row.status.measured() || !parse_number(row.angle, v)) continue;
        values.push_back(v);
        for (const std::string* field : {&row.trust.range_low, &row.trust.range_high, &row.trust.fit_angle})
            if (parse_number(*field, v)) values.push_back(v);
        const std::optional<double> fit = number_in(row.trust.fit_angle), error = number_in(row.trust.fit_error);
        if (fit && error) values.insert(values.end(), {*fit - *error, *fit + *error});
    }
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    const double low = values.empty() ? -1 : *lowest, high = values.empty() ? 1 : *highest;
    Axis x = {0.5, static_cast<double>(rows.size()) + 0.5, "image number in input order", 1};
    if (rows.size() > 1) x = {0, static_cast<double>(rows.size()) + 1, x.title, 1};
    // Room below the lowest angle for the failures' marks.
    Axis y = padded(low, high, "angle (degrees)");
    y.low -= (y.high - y.low) * 0.12;
    SvgPlot plot("angles", 900, 300, x, y, "Angle of every image in input order");
    if (spread) {
        const std::string x0 = coordinate(plot.left()), x1 = coordinate(plot.right());
        plot.add("<rect class=\"band\" x=\"" + x0 + "\" width=\"" + coordinate(plot.right() - plot.left()) +
                 "\" y=\"" + coordinate(plot.py(spread->q3)) + "\" height=\"" +
                 coordinate(plot.py(spread->q1) - plot.py(spread->q3)) + "\"/>");
        plot.add("<path class=\"median\" d=\"M" + x0 + " " + coordinate(plot.py(spread->median)) + "H" + x1 + "\"/>");
    }
    const bool single = rows.size() <= most_single_marks;
    const double failed_y = plot.bottom() - 7;
    // An open side reaches the plot's edge, above the failures' row.
    const double open_low_y = failed_y - 7, open_high_y = plot.top();
    std::string dots, crosses, ranges, open_ranges, fits, fit_line;  // one path each for a large batch
    std::string marks;  // the angles and failures, drawn over the rest
    std::size_t with_range = 0, with_fit = 0, with_open = 0, warned = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ImageRow& row = rows[i];
        double angle;
        const bool measured = parse_number(row.angle, angle);
        const double x_px = plot.px(static_cast<double>(i + 1));
        const double y_px = measured ? plot.py(angle) : failed_y;
        const std::optional<double> range_low = measured ? number_in(row.trust.range_low) : std::nullopt;
        const std::optional<double> range_high = measured ? number_in(row.trust.range_high) : std::nullopt;
        const std::optional<double> fit = measured ? number_in(row.trust.fit_angle) : std::nullopt;
        std::string title = "image " + std::to_string(i + 1) + ": " + escape_html(row.file) + ", " +
                            (measured ? escape_html(row.angle) + " degrees" : "status " + escape_html(result::status_text(row.status)));
        if (range_low || range_high) {
            ++with_range;
            const std::string X = coordinate(x_px), cap = "h-3h6";
            const double y_low = range_low ? plot.py(*range_low) : open_low_y;
            const double y_high = range_high ? plot.py(*range_high) : open_high_y;
            std::string closed = "M" + X + " " + coordinate(range_low ? y_low : y_px) + "V" +
                                 coordinate(range_high ? y_high : y_px);
            if (range_low) closed += "M" + coordinate(x_px + 3) + " " + coordinate(y_low) + "h-6";
            if (range_high) closed += "M" + coordinate(x_px + 3) + " " + coordinate(y_high) + "h-6";
            std::string open;
            if (!range_low) open += "M" + X + " " + coordinate(y_px) + "V" + coordinate(y_low);
            if (!range_high) open += "M" + X + " " + coordinate(y_px) + "V" + coordinate(y_high);
            with_open += !open.empty();
            title += "; range " + (range_low ? escape_html(row.trust.range_low) : std::string("open")) + " to " +
                     (range_high ? escape_html(row.trust.range_high) : std::string("open"));
            if (single) {
                plot.add("<path class=\"range\" d=\"" + closed + "\"><title>" + title + "</title></path>");
                if (!open.empty()) plot.add("<path class=\"range-open\" d=\"" + open + "\"/>");
            } else {
                ranges += closed;
                open_ranges += open;
            }
        }
        if (fit) {
            ++with_fit;
            const double fit_y = plot.py(*fit);
            fit_line += (fit_line.empty() ? "M" : "L") + coordinate(x_px) + " " + coordinate(fit_y);
            title += "; fit " + escape_html(row.trust.fit_angle) +
                     (row.trust.fit_error.empty() ? "" : " &#177; " + escape_html(row.trust.fit_error));
            if (single)
                fits += mark(Mark::diamond, x_px, fit_y, 7, "fit", "image " + std::to_string(i + 1) + ": fit " +
                                                                   escape_html(row.trust.fit_angle) + " degrees");
            else
                fits += "M" + coordinate(x_px) + " " + coordinate(fit_y) + "h0";
        }
        if (measured && !row.trust.warnings.empty()) {
            ++warned;
            title += "; warned " + escape_html(warning_list(row.trust.warnings));
        }
        if (!single) {
            (measured ? dots : crosses) += "M" + coordinate(x_px) + " " + coordinate(y_px) + "h0";
            continue;
        }
        const std::string m = mark(measured ? Mark::dot : Mark::cross, x_px, y_px, measured ? 5 : 8,
                                   measured ? (row.trust.warnings.empty() ? "angle" : "angle warned") : "failed", title);
        marks += section_ids[i].empty() ? m : "<a href=\"#" + section_ids[i] + "\">" + m + "</a>";
    }
    if (!ranges.empty()) plot.add("<path class=\"range\" d=\"" + ranges + "\"/>");
    if (!open_ranges.empty()) plot.add("<path class=\"range-open\" d=\"" + open_ranges + "\"/>");
    if (!fit_line.empty()) plot.add("<path class=\"fit-line\" d=\"" + fit_line + "\"/>");
    if (!fits.empty()) plot.add(single ? fits : "<path class=\"fit-many\" d=\"" + fits + "\"/>");
    plot.add(marks);
    if (!dots.empty()) plot.add("<path class=\"angle-many\" d=\"" + dots + "\"/>");
    if (!crosses.empty()) plot.add("<path class=\"failed-many\" d=\"" + crosses + "\"/>");
    plot.legend_entry(Mark::dot, "angle",
                      warned > 0 ? "angle in rota.in (outlined: the image has warnings)" : "angle in rota.in");
    if (with_range > 0)
        plot.legend_entry(Mark::bar, "range",
                          std::string("range the search's peaks allow") +
                              (with_open > 0 ? " (dashed: open, no bound on that side)" : ""));
    if (with_fit > 0) plot.legend_entry(Mark::diamond, "fit", "second estimate: a line fitted to the bright feature");
    plot.legend_entry(Mark::cross, "failed", "no angle (failed run)");
    if (spread) {
        plot.legend_entry(Mark::line, "median", "median");
        plot.legend_entry(Mark::square, "band", "quartiles (middle half)");
    }
    return plot.finish();
}

std::string angle_histogram_chart(const std::vector<double>& angles, const std::optional<Spread>& spread) {
    const Histogram h = histogram_of(angles);
    std::size_t tallest = 1;
    for (std::size_t c : h.counts) tallest = std::max(tallest, c);
    const double end = h.start + h.width * static_cast<double>(std::max<std::size_t>(h.counts.size(), 1));
    SvgPlot plot("histogram", 900, 260, {h.start - h.width / 2, end + h.width / 2, "angle (degrees)"},
                 {0, static_cast<double>(tallest) * 1.1, "images", 1}, "Histogram of the angles");
    for (std::size_t b = 0; b < h.counts.size(); ++b) {
        if (h.counts[b] == 0) continue;
        const double left = h.start + h.width * static_cast<double>(b);
        const double x0 = plot.px(left), x1 = plot.px(left + h.width);
        const double y = plot.py(static_cast<double>(h.counts[b]));
        plot.add("<rect class=\"bar\" x=\"" + coordinate(x0) + "\" y=\"" + coordinate(y) + "\" width=\"" +
                 coordinate(std::max(x1 - x0 - 1, 1.0)) + "\" height=\"" + coordinate(plot.py(0) - y) + "\"><title>" +
                 std::to_string(h.counts[b]) + " images from " + tick_text(left, h.width / 10) + " to " +
                 tick_text(left + h.width, h.width / 10) + " degrees</title></rect>");
    }
    plot.legend_entry(Mark::square, "bar", "images per bin of " + tick_text(h.width, h.width) + " degrees");
    if (spread) {
        const std::string x = coordinate(plot.px(spread->median));
        plot.add("<path class=\"median\" d=\"M" + x + " " + coordinate(plot.top()) + "V" +
                 coordinate(plot.bottom()) + "\"/>");
        plot.legend_entry(Mark::line, "median", "median");
    }
    return plot.finish();
}

}  // namespace anglerot::report
