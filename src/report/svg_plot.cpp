/*
 * Builds an SVG plot as text. The constructor fixes the axis ranges and the left margin, on which
 * px and py depend; callers turn data into pixels with these and pass elements to add, and finish
 * wraps the collected body in a frame with grid, axes and legend. finish changes nothing in the
 * plot, so what is added later is missing from the text it returned. Titles, labels, class names
 * and legend texts go into the markup as they stand and must come already escaped.
 */
#include "report/svg_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/statistics.hpp"

namespace anglerot::report {

namespace {

// Ticks an axis aims at: enough to read a value off it between two of them.
constexpr int horizontal_ticks = 6, vertical_ticks = 6;

}  // namespace

std::string tick_text(double value, double step) {
    // The decimals follow from the step's power of ten: 0.5 gives 1, 0.05 gives 2, 20 gives 0. The
    // 1e-9 keeps a step such as 0.001 from falling a decade lower through rounding in log10.
    // Without a positive step there are 3 decimals.
    int decimals = step > 0 ? std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 9) : 3;
    // A step of 2.5 times a power of ten needs one decimal more.
    if (step > 0) {
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        // 0.25 starts with 1 decimal and gets 2, 2.5 goes from 0 to 1; 25 is whole and needs none.
        if (std::fabs(mantissa - 2.5) < 1e-9 && decimals < 9 && step < 10) ++decimals;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    // A small negative value can round to "-0.00"; with no digit other than 0 left, the sign goes.
    if (out.starts_with("-") && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}

std::string coordinate(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", std::clamp(value, -1e6, 1e6));
    // The two decimals bring a point, which ends the removal of zeros: "100.00" becomes "100", not
    // "1".
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    // -0.001 prints as "-0.00" and has been cut to "-0" by now.
    return out == "-0" ? "0" : out;
}

// The cases leave their tag open, so that the class and, with a title, a child element can be
// added in one place after the switch.
std::string mark(Mark shape, double x, double y, double size, const std::string& css_class,
                 const std::string& title) {
    const double h = size / 2;
    const std::string X = coordinate(x), Y = coordinate(y);
    std::string element;
    switch (shape) {
        case Mark::dot:
        case Mark::ring:
            element = "<circle cx=\"" + X + "\" cy=\"" + Y + "\" r=\"" + coordinate(h) + "\"";
            break;
        case Mark::square:
            element = "<rect x=\"" + coordinate(x - h) + "\" y=\"" + coordinate(y - h) + "\" width=\"" +
                      coordinate(size) + "\" height=\"" + coordinate(size) + "\"";
            break;
        case Mark::up:
        case Mark::down: {
            // y grows downwards in SVG: with s = 1 the tip is at y - h and the base at y + h, with
            // s = -1 the other way round.
            const double s = shape == Mark::up ? 1 : -1;
            element = "<path d=\"M" + X + " " + coordinate(y - s * h) + "L" + coordinate(x + h) + " " +
                      coordinate(y + s * h) + "L" + coordinate(x - h) + " " + coordinate(y + s * h) + "Z\"";
            break;
        }
        case Mark::diamond:
            element = "<path d=\"M" + X + " " + coordinate(y - h) + "L" + coordinate(x + h) + " " + Y + "L" + X + " " +
                      coordinate(y + h) + "L" + coordinate(x - h) + " " + Y + "Z\"";
            break;
        case Mark::bar:
            element = "<path d=\"M" + X + " " + coordinate(y - h) + "V" + coordinate(y + h) + "\"";
            break;
        case Mark::line:
            element = "<path d=\"M" + coordinate(x - h) + " " + Y + "H" + coordinate(x + h) + "\"";
            break;
        case Mark::cross:
            element = "<path d=\"M" + coordinate(x - h) + " " + coordinate(y - h) + "L" + coordinate(x + h) + " " +
                      coordinate(y + h) + "M" + coordinate(x - h) + " " + coordinate(y + h) + "L" +
                      coordinate(x + h) + " " + coordinate(y - h) + "\"";
            break;
    }
    element += " class=\"" + css_class + "\"";
    // Only a tooltip needs a child element and so a closing tag, which must name the element
    // opened above.
    if (title.empty()) return element + "/>";
    return element + "><title>" + title + "</title>" + (shape == Mark::dot || shape == Mark::ring ? "</circle>"
                                                        : shape == Mark::square                   ? "</rect>"
                                                                                                  : "</path>");
}

SvgPlot::SvgPlot(std::string id, int width, int height, Axis x, Axis y, std::string label)
    : id_(std::move(id)),
      width_(width), height_(height), x_(std::move(x)), y_(std::move(y)), label_(std::move(label)) {
    // An empty range would make px and py divide by zero, a reversed one would mirror the plot;
    // either becomes 1 wide from its low end.
    if (!(x_.high > x_.low)) x_.high = x_.low + 1;
    if (!(y_.high > y_.low)) y_.high = y_.low + 1;
    // Room for the longest tick label of the vertical axis.
    const std::vector<double> ticks = ticks_for(y_.low, y_.high, vertical_ticks, y_.least_step);
    // Ticks are evenly spaced, so the first gap is the step; a single tick has no gap and takes 1.
    // finish derives the step the same way, so the labels measured here are the ones it draws.
    const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
    std::size_t longest = 0;
    for (double t : ticks) longest = std::max(longest, tick_text(t, step).size());
    // A longest label of "-2.5", 4 characters, gives 58 pixels.
    left_ = 30 + 7.0 * static_cast<double>(longest);
}

double SvgPlot::px(double x) const { return left_ + (x - x_.low) / (x_.high - x_.low) * (right() - left_); }
// Pixels count downwards, so the low end lies at bottom() and the high end at top(). Values
// outside the range are not clamped: they land outside the plot area, where finish clips them.
double SvgPlot::py(double y) const { return bottom() - (y - y_.low) / (y_.high - y_.low) * (bottom() - top()); }

void SvgPlot::legend_entry(Mark shape, const std::string& css_class, const std::string& text) {
    legend_.push_back({shape, css_class, text});
}

std::string SvgPlot::finish() const {
    const std::string clip = id_ + "-clip";
    // The legend goes under the plot, one entry a line, so that it never
    // hides a mark.
    const int total_height = height_ + (legend_.empty() ? 0 : 16 * static_cast<int>(legend_.size()) + 4);
    std::string out = "<svg class=\"plot\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"" +
                      std::to_string(width_) + "\" height=\"" + std::to_string(total_height) + "\" viewBox=\"0 0 " +
                      std::to_string(width_) + " " + std::to_string(total_height) + "\" aria-label=\"" + label_ + "\">";
    out += "<defs><clipPath id=\"" + clip + "\"><rect x=\"" + coordinate(left_) + "\" y=\"" + coordinate(top()) +
           "\" width=\"" + coordinate(right() - left_) + "\" height=\"" + coordinate(bottom() - top()) +
           "\"/></clipPath></defs>";
    std::string axes = "<g class=\"axis\">";
    // Grid lines go straight to `out`, ahead of the body, so that marks are painted over them;
    // axis lines and labels wait in `axes` until the body is in.
    const auto tick_row = [&](const Axis& axis, bool horizontal) {
        const std::vector<double> ticks = ticks_for(axis.low, axis.high, horizontal ? horizontal_ticks : vertical_ticks, axis.least_step);
        const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
        for (double t : ticks) {
            if (t < axis.low - step * 1e-9 || t > axis.high + step * 1e-9) continue;
            const std::string label = tick_text(t, step);
            if (horizontal) {
                const std::string X = coordinate(px(t));
                out += "<line class=\"grid\" x1=\"" + X + "\" x2=\"" + X + "\" y1=\"" + coordinate(top()) +
                       "\" y2=\"" + coordinate(bottom()) + "\"/>";
                axes += "<line x1=\"" + X + "\" x2=\"" + X + "\" y1=\"" + coordinate(bottom()) + "\" y2=\"" +
                        coordinate(bottom() + 5) + "\"/><text x=\"" + X + "\" y=\"" + coordinate(bottom() + 17) +
                        "\" text-anchor=\"middle\">" + label + "</text>";
            } else {
                const std::string Y = coordinate(py(t));
                out += "<line class=\"grid\" x1=\"" + coordinate(left_) + "\" x2=\"" + coordinate(right()) +
                       "\" y1=\"" + Y + "\" y2=\"" + Y + "\"/>";
                axes += "<line x1=\"" + coordinate(left_ - 5) + "\" x2=\"" + coordinate(left_) + "\" y1=\"" + Y +
                        "\" y2=\"" + Y + "\"/><text x=\"" + coordinate(left_ - 8) + "\" y=\"" + coordinate(py(t) + 4) +
                        "\" text-anchor=\"end\">" + label + "</text>";
            }
        }
    };
    tick_row(x_, true);
    tick_row(y_, false);
    axes += "<path d=\"M" + coordinate(left_) + " " + coordinate(top()) + "V" + coordinate(bottom()) + "H" +
            coordinate(right()) + "\" fill=\"none\"/>";
    axes += "<text x=\"" + coordinate((left_ + right()) / 2) + "\" y=\"" + std::to_string(height_ - 6) +
            "\" text-anchor=\"middle\" class=\"title\">" + x_.title + "</text>";
    axes += "<text transform=\"translate(13 " + coordinate((top() + bottom()) / 2) +
            ") rotate(-90)\" text-anchor=\"middle\" class=\"title\">" + y_.title + "</text></g>";
    // Only the body is clipped: tick labels and axis titles lie outside the plot area and would
    // vanish.
    out += "<g clip-path=\"url(#" + clip + ")\">" + body_ + "</g>" + axes;
    if (!legend_.empty()) {
        out += "<g class=\"legend\">";
        for (std::size_t i = 0; i < legend_.size(); ++i) {
            // The first entry is centred 8 pixels below height_, the next ones 16 apart, which
            // fits the room total_height adds.
            const double y = height_ + 8 + 16 * static_cast<double>(i);
            out += mark(legend_[i].shape, left_ + 6, y, 8, legend_[i].css_class);
            out += "<text x=\"" + coordinate(left_ + 18) + "\" y=\"" + coordinate(y + 4) + "\">" + legend_[i].text +
                   "</text>";
        }
        out += "</g>";
    }
    return out + "</svg>";
}

}  // namespace anglerot::report
