// Every file and console operation of the program, by what it does: the source
// and statement number a stop names while it runs, in the order a run meets them.
#pragma once

namespace anglerot::frame {

inline constexpr const char* main_source = "anglerot";
inline constexpr const char* rotation_source = "rotationREMIX";

struct Statement {
    const char* source;
    int number;
    // Reads or skips through the input file's connection, which a stop then names.
    bool on_input;
};

namespace statement {

inline constexpr Statement open_input{main_source, 28, false};
inline constexpr Statement skip_first_record{main_source, 35, true};
inline constexpr Statement scan_for_comment{main_source, 37, true};
inline constexpr Statement rewind_input{main_source, 42, false};
inline constexpr Statement skip_first_record_again{main_source, 43, true};
inline constexpr Statement skip_comment{main_source, 45, true};
inline constexpr Statement read_size{main_source, 47, true};
inline constexpr Statement read_most_grey{main_source, 48, true};
inline constexpr Statement announce_reading{main_source, 49, false};
inline constexpr Statement read_pixels{main_source, 50, true};
inline constexpr Statement close_input{main_source, 51, false};
inline constexpr Statement write_peak_column{main_source, 68, false};
inline constexpr Statement write_turn{rotation_source, 31, false};
inline constexpr Statement write_trial_count{main_source, 122, false};
inline constexpr Statement open_result{main_source, 127, false};
inline constexpr Statement write_result{main_source, 128, false};
inline constexpr Statement close_result{main_source, 129, false};
inline constexpr Statement normal_stop{main_source, 131, false};

}  // namespace statement

}  // namespace anglerot::frame
