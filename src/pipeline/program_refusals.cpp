// The program voice's refusals of a frame the batch reads: apart from the
// rest of the voice, so that the program itself, which reads no such frame,
// links none of their readers.
#include <string>

#include "pipeline/program_voice.hpp"
#include "result/status.hpp"
#include "sys/calls.hpp"
#include "sys/exit.hpp"

namespace anglerot::pipeline {

namespace {

[[noreturn]] void refuse_frame(const std::string& line) {
    int error = 0;
    sys::write_all(2, line.data(), line.size(), error);
    sys::leave(result::status_refused_frame);
}

}  // namespace

void ProgramVoice::unread(int error) { refuse_frame(formats::unread_head_line(error)); }

void ProgramVoice::refuse(formats::Format format, std::string_view why) {
    refuse_frame(formats::refusal_line(format, why));
}

}  // namespace anglerot::pipeline
