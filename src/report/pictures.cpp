/*
 * Draws a thumbnail and up to two strip pictures from an image and its search trace, and turns
 * them into bytes and back. The strip is copied out of the source at the peak column, reduced,
 * then turned by the chosen trial's angle and reduced again. The byte form starts with a magic
 * line, followed by the three pictures in fixed order and the turned flag. Writer and reader must
 * change together, since nothing in the bytes names a field.
 */
#include "report/pictures.hpp"

#include <cstring>

#include "analysis/strip_turn.hpp"
#include "report/bytes.hpp"
#include "run/search.hpp"

namespace anglerot::report {

namespace {

using bytes::put;
using bytes::take;

// Strip pictures are cut to about this many rows, so that a tall strip still
// fits the page; the columns are widened on the page instead.
constexpr int strip_picture_rows = 240;
// Must change whenever the layout of the bytes does, so that older files are refused instead of
// misread.
constexpr std::string_view magic = "anglerot pictures 1\n";

// The pixels carry no length of their own: take_reduced works it out as width times height.
void put_reduced(std::string& out, const Reduced& r) {
    put(out, r.picture.width);
    put(out, r.picture.height);
    put(out, r.block_columns);
    put(out, r.block_rows);
    put(out, r.scale.low);
    put(out, r.scale.high);
    out.append(reinterpret_cast<const char*>(r.picture.pixels.data()), r.picture.pixels.size());
}

// On false, `r` may be partly filled and `in` partly consumed, so the caller has to drop both.
bool take_reduced(std::string_view& in, Reduced& r) {
    if (!take(in, r.picture.width) || !take(in, r.picture.height) || !take(in, r.block_columns) ||
        !take(in, r.block_rows) || !take(in, r.scale.low) || !take(in, r.scale.high))
        return false;
    // Checked before the multiplication: a negative side would turn into a huge unsigned size.
    // Zero passes and gives a picture without pixels, which is how an undrawn strip is stored.
    if (r.picture.width < 0 || r.picture.height < 0 || r.picture.width > 100000 || r.picture.height > 100000)
        return false;
    const std::size_t size = static_cast<std::size_t>(r.picture.width) * static_cast<std::size_t>(r.picture.height);
    // Keeps the copy below from running past the end of bytes that were cut short.
    if (in.size() < size) return false;
    r.picture.pixels.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(size));
    in.remove_prefix(size);
    return true;
}

}  // namespace

// A picture without pixels is answered here, since encode_png throws for one of 0 x 0.
std::string picture_uri(const Reduced& r) {
    return r.picture.pixels.empty() ? std::string() : png_data_uri(r.picture);
}

void make_uris(Pictures& p) {
    p.thumbnail_uri = picture_uri(p.thumbnail);
    p.strip_before_uri = picture_uri(p.strip_before);
    p.strip_after_uri = picture_uri(p.strip_after);
}

Pictures draw_pictures(const image::Raster& source, std::int32_t width, std::int32_t height,
                       const run::SearchTrace& trace, image::Raster& strip, image::Raster& rotated,
                       analysis::StripTurn& turn) {
    Pictures p;
    p.thumbnail = thumbnail(source, width, height);
    // Without a bright column there is no peak column to cut a strip at, so both strip pictures
    // stay empty.
    if (trace.outcome.end == run::SearchEnd::no_bright_column) return p;
    // Rounded up, so that the limit holds: 1000 rows give (1000 + 239) / 240 = 5 rows per pixel,
    // where rounding down would give 4 and a picture of 250 rows. A height of 240 or less gives 1.
    const int rows_per_pixel = (height + strip_picture_rows - 1) / strip_picture_rows;
    run::copy_strip(source, run::strip_start(trace.outcome.peak_column), height, strip);
    p.strip_before = reduce(strip, 1, run::strip_width, height, 1, rows_per_pixel);
    if (const run::TracedTurn* chosen = chosen_turn(trace)) {
        const run::Centre centre = run::turning_centre(width, height);
        // Images of one size in a row share the preparation; a new height or centre needs another.
        if (!turn.prepared_for(run::strip_width, height, centre.x, centre.y))
            turn.prepare(run::strip_width, height, centre.x, centre.y);
        turn.turn(strip, chosen->angle, rotated);
        // Takes the grey scale of the strip before the turn, so that picture has to be reduced
        // first.
        p.strip_after = reduce(rotated, 1, run::strip_width, height, 1, rows_per_pixel, &p.strip_before.scale);
        p.turned = true;
    }
    return p;
}

std::string picture_bytes(const Pictures& p) {
    std::string out(magic);
    put_reduced(out, p.thumbnail);
    put_reduced(out, p.strip_before);
    put_reduced(out, p.strip_after);
    put(out, static_cast<std::uint8_t>(p.turned ? 1 : 0));
    return out;
}

std::optional<Pictures> pictures_from_bytes(std::string_view in) {
    if (!in.starts_with(magic)) return std::nullopt;
    in.remove_prefix(magic.size());
    Pictures p;
    std::uint8_t turned = 0;
    // The reads follow the order of picture_bytes. Bytes left over, or a flag other than 0 or 1,
    // refuse the whole.
    if (!take_reduced(in, p.thumbnail) || !take_reduced(in, p.strip_before) || !take_reduced(in, p.strip_after) ||
        !take(in, turned) || !in.empty() || turned > 1)
        return std::nullopt;
    p.turned = turned == 1;
    return p;
}

}  // namespace anglerot::report
