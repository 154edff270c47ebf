// The frames on which the second opinion's accuracy is measured, made by
// slit_scene.hpp: tilted slits of many widths, noise levels and heights,
// plain or with a background gradient, a hot column or a second slit; and
// frames that hold no slit at all.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "slit_scene.hpp"

namespace slit_scene {

enum class Extra { plain, gradient, hot_column, second_slit };

struct TableFrame {
    std::string name;
    Scene scene;
    Extra extra = Extra::plain;
    // The turn that stands the slit upright, in degrees: minus the tilt.
    double upright_degrees = 0.0;
};

inline const char* extra_name(Extra e) {
    switch (e) {
        case Extra::plain: return "plain";
        case Extra::gradient: return "gradient";
        case Extra::hot_column: return "hot-column";
        case Extra::second_slit: return "two-slits";
    }
    return "";
}

// `count` slits drawn from a fixed sequence: tilts -5..5 degrees (the ends
// and 0 included), widths 1..6 columns, four noise levels, heights 64..2200,
// each extra in turn.
inline std::vector<TableFrame> slit_table(int count = 120) {
    Sequence draw(18);
    const double noises[] = {10.0, 40.0, 100.0, 250.0};
    std::vector<TableFrame> table;
    for (int i = 0; i < count; ++i) {
        TableFrame f;
        Scene& s = f.scene;
        const double tilt = i == 0 ? -5.0 : i == 1 ? 5.0 : i == 2 ? 0.0 : -5.0 + 10.0 * draw.uniform();
        // Two decimals, so that a frame's name says its tilt exactly.
        s.tilt_degrees = std::round(tilt * 100.0) / 100.0;
        const double fwhm = 1.0 + 5.0 * draw.uniform();
        s.slit_sigma = sigma_of_fwhm(fwhm);
        s.pixel_average = true;
        s.noise = noises[static_cast<int>(draw.uniform() * 4.0) % 4];
        s.height = static_cast<int>(std::lround(64.0 * std::pow(2200.0 / 64.0, draw.uniform())));
        const double slope = std::fabs(std::tan(s.tilt_degrees * pi / 180.0));
        s.width = std::clamp(static_cast<int>(std::ceil(s.height * slope)) + 80, 100, 400);
        s.slit_column = 0.5 * s.width + 10.0 * (draw.uniform() - 0.5);
        s.seed = 1000 + static_cast<unsigned>(i);
        // What the slit adds to the mean of the column it crosses most: the
        // extras stay below it, so that the brightest column stays on the slit.
        const double column_share = std::min(1.0, s.slit_sigma * std::sqrt(2.0 * pi) / (s.height * slope + 1e-9));
        const double slit_column_excess = s.slit_peak * column_share;
        f.extra = static_cast<Extra>(i % 4);
        switch (f.extra) {
            case Extra::plain: break;
            case Extra::gradient:
                s.gradient_y = 800.0;
                s.gradient_x = std::min(0.4 * slit_column_excess, 400.0);
                break;
            case Extra::hot_column:
                // Close enough for the slit to cross it or to lie in the
                // background beside the slit.
                s.hot_column = static_cast<int>(s.slit_column + 3.0 + 1.5 * fwhm);
                s.hot_excess = std::min(0.7 * slit_column_excess, 0.8 * s.slit_peak);
                break;
            case Extra::second_slit:
                s.second_offset = 25.0 + 3.0 * fwhm;
                s.second_peak = 0.6 * s.slit_peak;
                break;
        }
        f.upright_degrees = -s.tilt_degrees;
        char name[96];
        std::snprintf(name, sizeof name, "tilt%+.2f-fwhm%.1f-noise%.0f-%dx%d-%s", s.tilt_degrees, fwhm, s.noise,
                      s.width, s.height, extra_name(f.extra));
        f.name = name;
        table.push_back(f);
    }
    return table;
}

// Frames with no slit: noise alone, a gradient, round blobs, both.
inline std::vector<TableFrame> no_slit_table() {
    std::vector<TableFrame> table;
    const struct {
        const char* name;
        int width, height, blobs;
        double gradient_x, gradient_y, noise;
    } kinds[] = {
        {"noise", 200, 300, 0, 0.0, 0.0, 40.0},
        {"noise-loud", 320, 1200, 0, 0.0, 0.0, 250.0},
        {"gradient", 240, 640, 0, 900.0, 300.0, 40.0},
        {"gradient-down", 300, 2200, 0, 0.0, 1500.0, 100.0},
        {"blobs", 300, 400, 12, 0.0, 0.0, 40.0},
        {"blobs-gradient", 400, 900, 25, 600.0, 600.0, 40.0},
        {"blobs-many", 256, 256, 60, 0.0, 0.0, 10.0},
        {"sky", 320, 1500, 40, -500.0, 1200.0, 100.0},
    };
    for (const auto& k : kinds) {
        TableFrame f;
        f.name = k.name;
        f.scene.width = k.width;
        f.scene.height = k.height;
        f.scene.slit_peak = 0.0;
        f.scene.blobs = k.blobs;
        f.scene.gradient_x = k.gradient_x;
        f.scene.gradient_y = k.gradient_y;
        f.scene.noise = k.noise;
        f.scene.background = k.gradient_x < 0 ? 800.0 : 200.0;
        f.scene.seed = 77;
        table.push_back(f);
    }
    return table;
}

}  // namespace slit_scene
