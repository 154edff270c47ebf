/*
 * Draws two SVG pictures of one image's search: the path of its turns, angle against peak, and the
 * thumbnail with the strip, brightest column, tilts and turning centre marked on it. Both take the
 * search from Findings and the range and fit from the image's row, and word the search's angles
 * through angle_text so that they read as they do in the row. The path chart first widens its axes
 * over all it will show, then paints from back to front.
 */
#include "report/image_charts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "report/consistency.hpp"
#include "report/sampling.hpp"
#include "report/svg_plot.hpp"

namespace anglerot::report {

namespace {

constexpr double degrees_per_radian = 180.0 / 3.14159265358979323846;

// The look of one kind of turn, used for both its marks and its legend entry so that the two
// agree.
struct KindStyle {
    Mark shape;
    const char* css_class;
    const char* legend;
};
KindStyle style_of(run::TurnKind kind) {
    switch (kind) {
        case run::TurnKind::trial: return {Mark::dot, "trial", "trial"};
        case run::TurnKind::probe_ahead: return {Mark::up, "ahead", "probe half a step ahead"};
        case run::TurnKind::probe_behind: return {Mark::down, "behind", "probe half a step back"};
    }
    return {Mark::dot, "trial", "trial"};
}

}  // namespace

// Finds the text for an angle of the search: the row's own text where it is the same angle,
// otherwise the text the program would print. The comparisons are exact, so pass a value straight
// from the trace or outcome, not one that has been recomputed.
std::string angle_text(float degrees, const Findings& f, const ImageRow& row) {
    // Only whole numbers are taken from the row, so the text needs no escaping.
    // The chosen trial's record and rota.in can differ in the last bits of
    // the same angle: both read as rota.in does.
    const run::TracedTurn* chosen = chosen_turn(f.trace);
    if (f.trace.outcome.end == run::SearchEnd::result && row.angle.number() &&
        (degrees == f.trace.outcome.degrees || (chosen != nullptr && degrees == chosen->degrees)))
        return row.angle.text();
    // The row's bound is narrowed to float before comparing: a bound of 0.1 read as a double does
    // not equal the float 0.1 until it is rounded the same way.
    for (const result::Printed* field : {&row.trust.range_low, &row.trust.range_high})
        if (const auto v = field->number(); v && static_cast<float>(*v) == degrees) return field->text();
    return real_text(degrees);
}

std::string range_text(const ImageRow& row) {
    // Only whole numbers are taken from the row, so the text needs no escaping.
    const bool low = row.trust.range_low.number().has_value(), high = row.trust.range_high.number().has_value();
    const std::string& low_text = row.trust.range_low.text();
    const std::string& high_text = row.trust.range_high.text();
    if (low && high) return low_text + " to " + high_text + " degrees";
    if (high) return "up to " + high_text + " degrees (open below)";
    if (low) return low_text + " degrees and up (open above)";
    return {};
}

std::string search_path_chart(const std::string& id, const Findings& f, const ImageRow& row) {
    const run::SearchTrace& trace = f.trace;
    if (trace.turns.empty()) return {};
    const run::TracedTurn* chosen = chosen_turn(trace);
    // With the step of 1/height rad named in the legend, a height of 1000 gives about 0.057
    // degrees.
    const double tolerance = static_cast<double>(run::tolerance_for(f.height)) * degrees_per_radian;
    // The infinities give way to the first turn's values; the return above makes sure that there
    // is one.
    double x_low = std::numeric_limits<double>::infinity(), x_high = -x_low;
    double y_low = x_low, y_high = -x_low;
    for (const run::TracedTurn& t : trace.turns) {
        x_low = std::min(x_low, static_cast<double>(t.degrees));
        x_high = std::max(x_high, static_cast<double>(t.degrees));
        y_low = std::min(y_low, static_cast<double>(t.peak));
        y_high = std::max(y_high, static_cast<double>(t.peak));
    }
    // The tolerance band, the range and the fit with its error widen only the angle axis, since
    // none of them has a peak of its own.
    if (chosen != nullptr) {
        x_low = std::min(x_low, chosen->degrees - tolerance);
        x_high = std::max(x_high, chosen->degrees + tolerance);
    }
    const std::optional<double> range_low = row.trust.range_low.number(), range_high = row.trust.range_high.number();
    const std::optional<double> fit = row.trust.fit_angle.number(), fit_error = row.trust.fit_error.number();
    for (const std::optional<double>& v : {range_low, range_high}) {
        if (!v) continue;
        x_low = std::min(x_low, *v);
        x_high = std::max(x_high, *v);
    }
    if (fit) {
        const double e = fit_error.value_or(0);
        x_low = std::min(x_low, *fit - e);
        x_high = std::max(x_high, *fit + e);
    }
    // The least paddings keep both axes from collapsing when there is a single turn or all peaks
    // are equal. The top gets two and a half pads: peaks from 100 to 200 give an axis from 90 to
    // 225.
    const double x_pad = std::max((x_high - x_low) / 20, 0.01), y_pad = std::max((y_high - y_low) / 10, 1.0);
    SvgPlot plot(id + "-search", 520, 300, {x_low - x_pad, x_high + x_pad, "angle turned through (degrees)"},
                 {y_low - y_pad, y_high + y_pad * 2.5, "peak of the turned strip (column mean)", 1},
                 "Search path: angle of every turn against its peak");
    const bool bracketed = range_low || range_high;
    // One text for the tooltip and the legend; it is used only when at least one side is bounded.
    const std::string bracket = "range the peaks allow: " + range_text(row);
    if (bracketed) {
        // An open side runs to the plot's edge.
        const double x0 = range_low ? plot.px(*range_low) : plot.left();
        const double x1 = range_high ? plot.px(*range_high) : plot.right();
        // At least one pixel wide, so that a range too narrow for the scale can still be seen.
        plot.add("<rect class=\"bracket\" x=\"" + coordinate(x0) + "\" y=\"" + coordinate(plot.top()) +
                 "\" width=\"" + coordinate(std::max(x1 - x0, 1.0)) + "\" height=\"" +
                 coordinate(plot.bottom() - plot.top()) + "\"><title>" + bracket + "</title></rect>");
    }
    // Painted after the range, so the usually narrower tolerance band is not hidden beneath it.
    if (chosen != nullptr) {
        const double x0 = plot.px(chosen->degrees - tolerance), x1 = plot.px(chosen->degrees + tolerance);
        plot.add("<rect class=\"tolerance\" x=\"" + coordinate(x0) + "\" y=\"" + coordinate(plot.top()) +
                 "\" width=\"" + coordinate(std::max(x1 - x0, 1.0)) + "\" height=\"" +
                 coordinate(plot.bottom() - plot.top()) + "\"/>");
    }
    const std::string fit_text = "second estimate, a line fitted to the bright feature: " + row.trust.fit_angle.text() +
                                 (fit_error ? " &#177; " + row.trust.fit_error.text() : std::string()) + " degrees";
    if (fit) {
        const std::string X = coordinate(plot.px(*fit));
        plot.add("<path class=\"fit-at\" d=\"M" + X + " " + coordinate(plot.top()) + "V" + coordinate(plot.bottom()) +
                 "\"><title>" + fit_text + "</title></path>");
    }
    // Joins the turns in the order they were made, so the line shows how the search moved, not a
    // curve sorted by angle. It is added before the marks, which therefore cover its corners.
    std::string path;
    for (const run::TracedTurn& t : trace.turns)
        path += (path.empty() ? "M" : "L") + coordinate(plot.px(t.degrees)) + " " + coordinate(plot.py(t.peak));
    plot.add("<path class=\"path\" d=\"" + path + "\"/>");
    for (std::size_t i = 0; i < trace.turns.size(); ++i) {
        const run::TracedTurn& t = trace.turns[i];
        const KindStyle s = style_of(t.kind);
        plot.add(mark(s.shape, plot.px(t.degrees), plot.py(t.peak), 7, s.css_class,
                      "turn " + std::to_string(i + 1) + ", trial " + std::to_string(t.trial) + " (" + s.legend +
                          "): " + angle_text(t.degrees, f, row) + " degrees, peak " + std::to_string(t.peak)));
    }
    // Drawn last and at about twice the size of the other marks, so that it surrounds the chosen
    // turn's dot instead of hiding it.
    if (chosen != nullptr)
        plot.add(mark(Mark::ring, plot.px(chosen->degrees), plot.py(chosen->peak), 15, "chosen",
                      "chosen: trial " + std::to_string(chosen->trial) + ", " + angle_text(chosen->degrees, f, row) +
                          " degrees, peak " + std::to_string(chosen->peak)));
    for (run::TurnKind kind : {run::TurnKind::trial, run::TurnKind::probe_ahead, run::TurnKind::probe_behind}) {
        const KindStyle s = style_of(kind);
        // A kind that never occurred in this search gets no legend entry.
        if (std::any_of(trace.turns.begin(), trace.turns.end(), [&](const auto& t) { return t.kind == kind; }))
            plot.legend_entry(s.shape, s.css_class, s.legend);
    }
    if (chosen != nullptr) {
        plot.legend_entry(Mark::ring, "chosen", "chosen trial (its angle is in rota.in)");
        plot.legend_entry(Mark::square, "tolerance",
                          "stopping tolerance: step of 1/height rad = " + tick_text(tolerance, tolerance / 100) +
                              " degrees, either side");
    }
    if (bracketed) plot.legend_entry(Mark::square, "bracket", bracket);
    if (fit) plot.legend_entry(Mark::bar, "fit-at", fit_text);
    return plot.finish();
}

// The pictures must be present, as they are read without a check, and the thumbnail's URI must
// already have been made. The view box is in image pixels and the reduced thumbnail is stretched
// over the full width and height, so every mark can be placed by image column and row.
std::string marked_thumbnail(const std::string& id, const Findings& f, const ImageRow& row) {
    const Pictures& p = *f.pictures;
    const double w = f.width, h = f.height;
    const run::SearchOutcome& o = f.trace.outcome;
    // Without a brightest column there is no strip, tilt or centre to place, and the image is
    // shown bare.
    const bool has_column = o.end != run::SearchEnd::no_bright_column && o.peak_column > 0;
    // Image coordinates: column c spans [c - 1, c], row r spans [r - 1, r].
    double cx = 0, cy = 0;
    // The view starts as the image itself and grows only if the centre and its margin reach beyond
    // an edge.
    double x0 = 0, y0 = 0, x1 = w, y1 = h;
    if (has_column) {
        // With a strip starting at column 101 and a centre at 50, the position is 100 + 50 - 0.5 =
        // 149.5, the middle of image column 150.
        const run::Centre centre = run::turning_centre(f.width, f.height);
        // The centre is taken in the strip's own columns: it sits that far
        // right of the strip's first column, perhaps beyond the image.
        cx = run::strip_start(o.peak_column) - 1 + static_cast<double>(centre.x) - 0.5;
        cy = static_cast<double>(centre.y) - 0.5;
        const double margin = std::max(w, h) * 0.03;
        x0 = std::min(x0, cx - margin);
        x1 = std::max(x1, cx + margin);
        y0 = std::min(y0, cy - margin);
        y1 = std::max(y1, cy + margin);
    }
    // The longer side of the view becomes 300 pixels: a view of 2000 by 1000 gets a scale of 0.15
    // and is shown at 300 by 150.
    const double scale = 300 / std::max(x1 - x0, y1 - y0);
    const auto C = [](double v) { return coordinate(v); };
    // A very narrow view is still given a width of 40 pixels; "meet" then centres the drawing in
    // it without distorting it.
    std::string out = "<svg class=\"thumb\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"" +
                      C(std::max((x1 - x0) * scale, 40.0)) + "\" height=\"" + C((y1 - y0) * scale) + "\" viewBox=\"" +
                      C(x0) + " " + C(y0) + " " + C(x1 - x0) + " " + C(y1 - y0) +
                      "\" preserveAspectRatio=\"xMidYMid meet\" aria-label=\"Image with its measurement marked\">";
    // Fills the whole view before the image is laid over it, so it stays visible only where the
    // view reaches past the image.
    out += "<rect class=\"outside\" x=\"" + C(x0) + "\" y=\"" + C(y0) + "\" width=\"" + C(x1 - x0) + "\" height=\"" +
           C(y1 - y0) + "\"/>";
    out += "<image id=\"" + id + "-image\" x=\"0\" y=\"0\" width=\"" + C(w) + "\" height=\"" + C(h) +
           "\" preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\" href=\"" + p.thumbnail_uri + "\"/>";
    if (has_column) {
        const int strip_first = run::strip_start(o.peak_column);
        // Column c begins at c - 1, hence the shift for the rectangle, while the tooltip names the
        // first and last columns inclusively: a strip of 15 from column 101 reads 101 to 115.
        out += "<rect class=\"strip\" x=\"" + C(strip_first - 1) + "\" y=\"0\" width=\"" + C(run::strip_width) +
               "\" height=\"" + C(h) + "\"><title>the strip: columns " + std::to_string(strip_first) + " to " +
               std::to_string(strip_first + run::strip_width - 1) + "</title></rect>";
        const double column = o.peak_column - 0.5;
        out += "<path class=\"column\" d=\"M" + C(column) + " 0V" + C(h) + "\"><title>brightest column " +
               std::to_string(o.peak_column) + "</title></path>";
        // Through the bright feature, where the brightest column crosses
        // the middle row: going down the image, a slit tilted by -angle
        // drifts right by tan(-angle) columns a row.
        const auto tilted = [&](double degrees, const char* css_class, const std::string& title) {
            // For 1 degree and a height of 1000 the drift is about -0.0175 columns a row, so the
            // line starts 8.7 columns right of the brightest column at the top and ends 8.7 left
            // of it at the bottom.
            const double drift = -std::tan(degrees / degrees_per_radian);
            return "<path class=\"" + std::string(css_class) + "\" d=\"M" + C(column - drift * h / 2) + " 0L" +
                   C(column + drift * h / 2) + " " + C(h) + "\"><title>" + title + "</title></path>";
        };
        // The outcome's angle is drawn only when the search ended with a result; the fitted line
        // needs only a fit in the row.
        if (o.end == run::SearchEnd::result)
            out += tilted(o.degrees, "tilt", "the measured tilt, " + angle_text(o.degrees, f, row) + " degrees");
        if (const std::optional<double> fit = row.trust.fit_angle.number())
            out += tilted(*fit, "fit-tilt", "the fitted line's tilt, " + row.trust.fit_angle.text() + " degrees");
        // Divided by the scale so that the mark shows at a radius of 6 pixels whatever the image's
        // size: at a scale of 0.15 that is 40 image pixels.
        const double r = 6 / scale;
        out += "<path class=\"centre\" d=\"M" + C(cx - r) + " " + C(cy) + "H" + C(cx + r) + "M" + C(cx) + " " +
               C(cy - r) + "V" + C(cy + r) + "\"><title>turning centre</title></path>";
        out += "<circle class=\"centre\" cx=\"" + C(cx) + "\" cy=\"" + C(cy) + "\" r=\"" + C(r) + "\"/>";
    }
    return out + "</svg>";
}

}  // namespace anglerot::report
