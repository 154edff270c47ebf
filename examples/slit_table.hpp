// The frames on which the second opinion's accuracy is measured, made by
// slit_scene.hpp: tilted slits of many widths, noise levels and heights,
// plain or with a background gradient, a hot column or a second slit; and
// frames that hold no slit at all.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "slit_scene.hpp"

namespace slit_scene {

enum class Extra {
    plain,
    gradient,
    hot_column,
    second_slit,
    // The traps of the second table: what fools the program's search.
    hot_elsewhere,
    dead_column,
    edge_gradient,
    spectrum_lines,
    cosmic_rays,
    sky_lines,
    faint,
    two_features,
};
inline constexpr int extra_count = 12;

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
        case Extra::hot_elsewhere: return "hot-elsewhere";
        case Extra::dead_column: return "dead-column";
        case Extra::edge_gradient: return "edge-gradient";
        case Extra::spectrum_lines: return "spectrum-lines";
        case Extra::cosmic_rays: return "cosmic-rays";
        case Extra::sky_lines: return "sky-lines";
        case Extra::faint: return "faint";
        case Extra::two_features: return "two-features";
    }
    return "";
}

// `count` slits drawn from a fixed sequence: tilts -5..5 degrees (the ends
// and 0 included), widths 1..6 columns, four noise levels, heights 64..2200,
// each extra in turn.
// Names a frame by what made it and stands it in the table.
inline void add_frame(std::vector<TableFrame>& table, TableFrame f, double fwhm) {
    const Scene& s = f.scene;
    f.upright_degrees = -s.tilt_degrees;
    char name[96];
    std::snprintf(name, sizeof name, "tilt%+.2f-fwhm%.1f-noise%.0f-%dx%d-%s", s.tilt_degrees, fwhm, s.noise, s.width,
                  s.height, extra_name(f.extra));
    f.name = name;
    table.push_back(std::move(f));
}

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
            default: break;  // the traps are trap_table's
        }
        add_frame(table, f, fwhm);
    }
    return table;
}

// Frames where the program's search is fooled, `per_trap` of each trap:
// tilts -3..3 degrees, 200..420 columns, 300..1700 rows, a slight
// gradient. A hot column elsewhere outshines the slit in column mean; a
// dead column crosses it; a gradient across makes the last column the
// brightest;
// the slit's brightness varies along it (lines in a spectrum); cosmic rays;
// bright horizontal bands (sky lines); a slit barely above the noise; a
// second, fainter slit beside it.
inline std::vector<TableFrame> trap_table(int per_trap = 8) {
    std::vector<TableFrame> table;
    const double noises[] = {10.0, 40.0, 100.0};
    for (int trap = static_cast<int>(Extra::hot_elsewhere); trap < extra_count; ++trap) {
        Sequence draw(400 + static_cast<std::uint64_t>(trap));
        for (int i = 0; i < per_trap; ++i) {
            TableFrame f;
            Scene& s = f.scene;
            f.extra = static_cast<Extra>(trap);
            double tilt = -3.0 + 6.0 * draw.uniform();
            // Tilted enough to spread over the columns: then the gradient,
            // weaker than the slit, still outshines it in column mean.
            if (f.extra == Extra::edge_gradient && std::fabs(tilt) < 1.0) tilt += tilt < 0 ? -1.0 : 1.0;
            s.tilt_degrees = std::round(tilt * 100.0) / 100.0;
            const double fwhm = 1.5 + 3.0 * draw.uniform();
            s.slit_sigma = sigma_of_fwhm(fwhm);
            s.pixel_average = true;
            s.noise = noises[static_cast<int>(draw.uniform() * 3.0) % 3];
            s.height = 300 + static_cast<int>(1400.0 * draw.uniform());
            s.width = 200 + static_cast<int>(220.0 * draw.uniform());
            s.slit_column = (0.55 + 0.1 * draw.uniform()) * s.width;
            s.gradient_x = 100.0 * draw.uniform();
            s.gradient_y = 300.0 * draw.uniform();
            s.seed = 5000 + static_cast<unsigned>(100 * trap + i);
            const double slope = std::fabs(std::tan(s.tilt_degrees * pi / 180.0));
            const double column_share = std::min(1.0, s.slit_sigma * std::sqrt(2.0 * pi) / (s.height * slope + 1e-9));
            const double slit_column_excess = s.slit_peak * column_share;
            switch (f.extra) {
                case Extra::hot_elsewhere:
                    s.hot_column = static_cast<int>(0.12 * s.width);
                    s.hot_excess = 1.3 * slit_column_excess + 100.0;
                    break;
                case Extra::dead_column:
                    s.hot_column = static_cast<int>(s.slit_column + 0.5);
                    s.hot_excess = -5000.0;
                    break;
                case Extra::edge_gradient:
                    // Kept below the largest grey value, where the slit would vanish.
                    s.slit_peak = 1200.0;
                    s.gradient_x = 2400.0;
                    s.gradient_y = 300.0;
                    break;
                case Extra::spectrum_lines: s.slit_lines = 25; break;
                case Extra::cosmic_rays: s.cosmics = s.width * s.height / 1000; break;
                case Extra::sky_lines: s.sky_lines = 15; break;
                case Extra::faint: s.slit_peak = 1.5 * s.noise; break;
                case Extra::two_features:
                    s.second_offset = -(30.0 + 3.0 * fwhm);
                    s.second_peak = 0.7 * s.slit_peak;
                    break;
                default: break;
            }
            add_frame(table, f, fwhm);
        }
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
