// A plot frame in SVG: axes with ticks, tick labels and titles, marks placed
// in data coordinates, and a legend. Written by hand: the page needs a few
// kinds of mark only, and the text stays small and inline.
#pragma once

#include <string>
#include <vector>

namespace anglerot::report {

struct Axis {
    double low = 0;
    double high = 1;
    std::string title;  // with its unit, already escaped
    double least_step = 0;  // between ticks: 1 on an axis of counts
};

// A decimal text of `value` with as many decimals as `step` needs.
std::string tick_text(double value, double step);
// A coordinate for SVG: two decimals at most, no exponent.
std::string coordinate(double value);

enum class Mark { dot, up, down, ring, cross, square, diamond, line, bar };  // line across, bar upright
// A mark of `size` pixels centred on (x, y), in pixels; `title` (escaped) as
// its tooltip when not empty.
std::string mark(Mark shape, double x, double y, double size, const std::string& css_class,
                 const std::string& title = {});

class SvgPlot {
  public:
    // `id` is unique on the page; `label` (escaped) tells what the plot shows.
    SvgPlot(std::string id, int width, int height, Axis x, Axis y, std::string label);
    double px(double x) const;
    double py(double y) const;
    double left() const { return left_; }
    double right() const { return width_ - right_margin; }
    double top() const { return top_margin; }
    double bottom() const { return height_ - bottom_margin; }
    // An element drawn inside the plot area (clipped to it).
    void add(const std::string& element) { body_ += element; }
    void legend_entry(Mark shape, const std::string& css_class, const std::string& text);
    std::string finish() const;

  private:
    static constexpr double top_margin = 12, right_margin = 24, bottom_margin = 44;
    std::string id_;
    int width_, height_;
    double left_ = 66;
    Axis x_, y_;
    std::string label_;
    std::string body_;
    struct Entry {
        Mark shape;
        std::string css_class, text;
    };
    std::vector<Entry> legend_;
};

}  // namespace anglerot::report
