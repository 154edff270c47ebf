/*
 * Draws the batch's two SVG charts: angles by input position, and a histogram of the angles. For
 * the first, angle_plot fixes the axes and lays down the quartile band and median, then AngleMarks
 * takes the rows one by one, and its finish() adds the marks it gathered and the legend. A plot's
 * axes are set when it is built, so all the rows are scanned for their extent before any mark is
 * placed. What is added later is painted over what came earlier, so the order of the add calls
 * matters.
 */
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
    // Equal values give no width to pad, so a share of the value itself is used, at least 0.05: a
    // lone angle of 2 gets an axis from 1.9 to 2.1, and a lone 0 one from -0.05 to 0.05.
    double pad = (high - low) / 20;
    if (!(pad > 0)) pad = std::max(std::fabs(low) * 0.05, 0.05);
    return {low - pad, high + pad, std::move(title)};
}

}  // namespace

namespace {

// The axis holds every angle, bracket end and fit, so that a fit that
// drifts away from the angles stays in sight.
std::pair<double, double> angle_extent(const std::vector<ImageRow>& rows) {
    std::vector<double> values;
    for (const ImageRow& row : rows) {
        // A row without a usable angle is skipped whole: its range and fit do not stretch the axis
        // either.
        if (!row.status.measured() || !row.angle.number()) continue;
        values.push_back(*row.angle.number());
        for (const result::Printed* field : {&row.trust.range_low, &row.trust.range_high, &row.trust.fit_angle})
            if (const auto v = field->number()) values.push_back(*v);
        const std::optional<double> fit = row.trust.fit_angle.number(), error = row.trust.fit_error.number();
        // The fit's error widens the axis too, although only the fit itself gets a mark and the
        // error is told in its tooltip.
        if (fit && error) values.insert(values.end(), {*fit - *error, *fit + *error});
    }
    // On an empty list both iterators are the end and must not be read, hence the checks below; a
    // batch with no angle gets an axis around -1 to 1.
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    return {values.empty() ? -1 : *lowest, values.empty() ? 1 : *highest};
}

SvgPlot angle_plot(const std::vector<ImageRow>& rows, const std::optional<Spread>& spread) {
    const auto [low, high] = angle_extent(rows);
    // A single image sits in the middle of an axis from 0.5 to 1.5; several get one free place on
    // each side, so 10 images run from 0 to 11.
    Axis x = {0.5, static_cast<double>(rows.size()) + 0.5, "image number in input order", 1};
    if (rows.size() > 1) x = {0, static_cast<double>(rows.size()) + 1, x.title, 1};
    // Room below the lowest angle for the failures' marks.
    Axis y = padded(low, high, "angle (degrees)");
    // Angles from 1 to 3 are padded to 0.9 to 3.1; 12 percent of that 2.2 span then lowers the
    // bottom to 0.636.
    y.low -= (y.high - y.low) * 0.12;
    SvgPlot plot("angles", 900, 300, x, y, "Angle of every image in input order");
    if (spread) {
        const std::string x0 = coordinate(plot.left()), x1 = coordinate(plot.right());
        // Pixels grow downwards, so the upper quartile gives the rectangle's top edge and the
        // difference to the lower one its height.
        plot.add("<rect class=\"band\" x=\"" + x0 + "\" width=\"" + coordinate(plot.right() - plot.left()) +
                 "\" y=\"" + coordinate(plot.py(spread->q3)) + "\" height=\"" +
                 coordinate(plot.py(spread->q1) - plot.py(spread->q3)) + "\"/>");
        plot.add("<path class=\"median\" d=\"M" + x0 + " " + coordinate(plot.py(spread->median)) + "H" + x1 + "\"/>");
    }
    return plot;
}

// Every image's marks, drawn one by one for a small batch and gathered
// into one path of each kind for a large one.
class AngleMarks {
  public:
    // The plot is held by reference and drawn into from add() on, so it must outlive this object.
    AngleMarks(SvgPlot& plot, bool single) : plot_(plot), single_(single) {}

    // Call once per row, in input order, because the fit line is strung together in call order.
    // The title is passed by reference and grows as it goes: range, then fit, then warnings. The
    // range's own tooltip therefore ends with the range, while the angle's mark carries the full
    // text.
    void add(const ImageRow& row, std::size_t i, const std::string& section_id) {
        const std::optional<double> number = row.angle.number();
        const bool measured = number.has_value();
        const double angle = number.value_or(0);
        // Places on the axis count from 1, the index from 0.
        const double x_px = plot_.px(static_cast<double>(i + 1));
        const double y_px = measured ? plot_.py(angle) : failed_y_;
        std::string title = "image " + std::to_string(i + 1) + ": " + escape_html(row.file) + ", " +
                            (measured ? escape_html(row.angle.text()) + " degrees"
                                      : "status " + escape_html(result::status_text(row.status)));
        if (measured) add_range(row, x_px, y_px, title);
        if (measured) add_fit(row, i, x_px, title);
        if (measured && !row.trust.warnings.empty()) {
            ++warned_;
            title += "; warned " + escape_html(warning_list(row.trust.warnings));
        }
        // In a large batch a mark is only a zero-length segment added to a shared path, which SVG
        // paints as a dot when the stroke has round or square caps. The title built above goes
        // unused here.
        if (!single_) {
            (measured ? dots_ : crosses_) += "M" + coordinate(x_px) + " " + coordinate(y_px) + "h0";
            return;
        }
        const std::string m = mark(measured ? Mark::dot : Mark::cross, x_px, y_px, measured ? 5 : 8,
                                   measured ? (row.trust.warnings.empty() ? "angle" : "angle warned") : "failed", title);
        // Only an image with a section of its own becomes a link.
        marks_ += section_id.empty() ? m : "<a href=\"#" + section_id + "\">" + m + "</a>";
    }

    // Sets the paint order: ranges lowest, then the line through the fits, the fits, and the
    // angles and failures on top. For a small batch add_range has already put the ranges in the
    // plot, so they lie underneath as well. Call it once, after the last add().
    std::string finish(bool spread) {
        if (!ranges_.empty()) plot_.add("<path class=\"range\" d=\"" + ranges_ + "\"/>");
        if (!open_ranges_.empty()) plot_.add("<path class=\"range-open\" d=\"" + open_ranges_ + "\"/>");
        if (!fit_line_.empty()) plot_.add("<path class=\"fit-line\" d=\"" + fit_line_ + "\"/>");
        // For a small batch this string holds finished marks, for a large one only path data that
        // still needs its element.
        if (!fits_.empty()) plot_.add(single_ ? fits_ : "<path class=\"fit-many\" d=\"" + fits_ + "\"/>");
        plot_.add(marks_);
        if (!dots_.empty()) plot_.add("<path class=\"angle-many\" d=\"" + dots_ + "\"/>");
        if (!crosses_.empty()) plot_.add("<path class=\"failed-many\" d=\"" + crosses_ + "\"/>");
        legend(spread);
        return plot_.finish();
    }

  private:
    void add_range(const ImageRow& row, double x_px, double y_px, std::string& title) {
        const std::optional<double> range_low = row.trust.range_low.number();
        const std::optional<double> range_high = row.trust.range_high.number();
        // A row with no bound on either side gets no bar and is not counted for the legend.
        if (!range_low && !range_high) return;
        ++with_range_;
        // An open side reaches the plot's edge, above the failures' row.
        const std::string X = coordinate(x_px);
        // An open lower side stops 7 pixels above the failures' row, so that it does not run into
        // their crosses.
        const double y_low = range_low ? plot_.py(*range_low) : failed_y_ - 7;
        const double y_high = range_high ? plot_.py(*range_high) : plot_.top();
        // The solid part runs between the bounds that exist and ends at the angle itself on an
        // open side. With a lower bound of 1, an angle of 2 and no upper bound, it spans 1 to 2,
        // and the dashed part goes from 2 to the plot's top.
        std::string closed = "M" + X + " " + coordinate(range_low ? y_low : y_px) + "V" +
                             coordinate(range_high ? y_high : y_px);
        // The end caps are 6 pixels wide, drawn from 3 right of the bar to 3 left of it, and only
        // at real bounds.
        if (range_low) closed += "M" + coordinate(x_px + 3) + " " + coordinate(y_low) + "h-6";
        if (range_high) closed += "M" + coordinate(x_px + 3) + " " + coordinate(y_high) + "h-6";
        std::string open;
        if (!range_low) open += "M" + X + " " + coordinate(y_px) + "V" + coordinate(y_low);
        if (!range_high) open += "M" + X + " " + coordinate(y_px) + "V" + coordinate(y_high);
        // Adds one for an image with at least one open side, not one for each side.
        with_open_ += !open.empty();
        title += "; range " + (range_low ? escape_html(row.trust.range_low.text()) : std::string("open")) + " to " +
                 (range_high ? escape_html(row.trust.range_high.text()) : std::string("open"));
        if (single_) {
            plot_.add("<path class=\"range\" d=\"" + closed + "\"><title>" + title + "</title></path>");
            if (!open.empty()) plot_.add("<path class=\"range-open\" d=\"" + open + "\"/>");
        } else {
            ranges_ += closed;
            open_ranges_ += open;
        }
    }

    void add_fit(const ImageRow& row, std::size_t i, double x_px, std::string& title) {
        const std::optional<double> fit = row.trust.fit_angle.number();
        if (!fit) return;
        ++with_fit_;
        const double fit_y = plot_.py(*fit);
        // The first fit starts the line and later ones extend it. An image without a fit adds no
        // point, so the line goes straight from the fit before it to the one after.
        fit_line_ += (fit_line_.empty() ? "M" : "L") + coordinate(x_px) + " " + coordinate(fit_y);
        title += "; fit " + escape_html(row.trust.fit_angle.text()) +
                 (row.trust.fit_error.empty() ? "" : " &#177; " + escape_html(row.trust.fit_error.text()));
        if (single_)
            fits_ += mark(Mark::diamond, x_px, fit_y, 7, "fit",
                          "image " + std::to_string(i + 1) + ": fit " + escape_html(row.trust.fit_angle.text()) + " degrees");
        else
            fits_ += "M" + coordinate(x_px) + " " + coordinate(fit_y) + "h0";
    }

    // The angle and failure entries are shown even if no mark of that kind was drawn; the others
    // depend on what add() counted and on whether there is a spread.
    void legend(bool spread) {
        plot_.legend_entry(Mark::dot, "angle",
                           warned_ > 0 ? "angle in rota.in (outlined: the image has warnings)" : "angle in rota.in");
        if (with_range_ > 0)
            plot_.legend_entry(Mark::bar, "range",
                               std::string("range the search's peaks allow") +
                                   (with_open_ > 0 ? " (dashed: open, no bound on that side)" : ""));
        if (with_fit_ > 0)
            plot_.legend_entry(Mark::diamond, "fit", "second estimate: a line fitted to the bright feature");
        plot_.legend_entry(Mark::cross, "failed", "no angle (failed run)");
        if (spread) {
            plot_.legend_entry(Mark::line, "median", "median");
            plot_.legend_entry(Mark::square, "band", "quartiles (middle half)");
        }
    }

    SvgPlot& plot_;
    const bool single_;
    // Computed from plot_, so plot_ must stay declared above it: members are initialised in the
    // order of their declaration.
    const double failed_y_ = plot_.bottom() - 7;
    std::string dots_, crosses_, ranges_, open_ranges_, fits_, fit_line_;
    std::string marks_;  // the angles and failures, drawn over the rest
    std::size_t with_range_ = 0, with_fit_ = 0, with_open_ = 0, warned_ = 0;
};

}  // namespace

// The section ids are read by row index without a check, so there must be at least one entry,
// possibly empty, for each row.
std::string angle_by_image_chart(const std::vector<ImageRow>& rows, const std::optional<Spread>& spread,
                                 const std::vector<std::string>& section_ids) {
    SvgPlot plot = angle_plot(rows, spread);
    AngleMarks marks(plot, rows.size() <= most_single_marks);
    for (std::size_t i = 0; i < rows.size(); ++i) marks.add(rows[i], i, section_ids[i]);
    return marks.finish(spread.has_value());
}

std::string angle_histogram_chart(const std::vector<double>& angles, const std::optional<Spread>& spread) {
    const Histogram h = histogram_of(angles);
    // Starting from 1 keeps the count axis from collapsing when there are no bins: it then runs
    // from 0 to 1.1.
    std::size_t tallest = 1;
    for (std::size_t c : h.counts) tallest = std::max(tallest, c);
    // At least one bin's width is assumed, so the axis has a length even without bins. Four bins
    // of 0.5 from 1 end at 3, and half a bin on each side makes the axis 0.75 to 3.25.
    const double end = h.start + h.width * static_cast<double>(std::max<std::size_t>(h.counts.size(), 1));
    SvgPlot plot("histogram", 900, 260, {h.start - h.width / 2, end + h.width / 2, "angle (degrees)"},
                 {0, static_cast<double>(tallest) * 1.1, "images", 1}, "Histogram of the angles");
    for (std::size_t b = 0; b < h.counts.size(); ++b) {
        if (h.counts[b] == 0) continue;
        const double left = h.start + h.width * static_cast<double>(b);
        const double x0 = plot.px(left), x1 = plot.px(left + h.width);
        const double y = plot.py(static_cast<double>(h.counts[b]));
        // The bar is drawn one pixel short of its bin to leave a gap to the next, but never
        // thinner than one pixel.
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
