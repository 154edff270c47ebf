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
    const double low = spread ? spread->min : -1, high = spread ? spread->max : 1;
    Axis x = {0.5, static_cast<double>(rows.size()) + 0.5, "image number in input order"};
    if (rows.size() > 1) x = {0, static_cast<double>(rows.size()) + 1, x.title};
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
    std::string dots, crosses;  // one path each for a large batch
    const double failed_y = plot.bottom() - 7;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ImageRow& row = rows[i];
        double angle;
        const bool measured = parse_number(row.angle, angle);
        const double x_px = plot.px(static_cast<double>(i + 1));
        const double y_px = measured ? plot.py(angle) : failed_y;
        if (!single) {
            (measured ? dots : crosses) += "M" + coordinate(x_px) + " " + coordinate(y_px) + "h0";
            continue;
        }
        const std::string title = "image " + std::to_string(i + 1) + ": " + escape_html(row.file) + ", " +
                                  (measured ? escape_html(row.angle) + " degrees" : "status " + escape_html(row.status));
        const std::string m = mark(measured ? Mark::dot : Mark::cross, x_px, y_px, measured ? 5 : 8,
                                   measured ? "angle" : "failed", title);
        plot.add(section_ids[i].empty() ? m : "<a href=\"#" + section_ids[i] + "\">" + m + "</a>");
    }
    if (!dots.empty()) plot.add("<path class=\"angle-many\" d=\"" + dots + "\"/>");
    if (!crosses.empty()) plot.add("<path class=\"failed-many\" d=\"" + crosses + "\"/>");
    plot.legend_entry(Mark::dot, "angle", "angle in rota.in");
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
                 {0, static_cast<double>(tallest) * 1.1, "images"}, "Histogram of the angles");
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
