#include "batch/output/failure_reason.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "result/status.hpp"
#include "sys/calls.hpp"

namespace anglerot::batch {
namespace {

// Large enough for any frame the program reads whole.
constexpr std::size_t longest_read = std::size_t{1} << 30;

// A few bytes as a reader sees them: printable ones as they are, others as \xNN.
std::string quoted(std::string_view bytes) {
    std::string out = "'";
    for (const char c : bytes.substr(0, 16)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f) {
            out.push_back(c);
        } else {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            out.push_back(hex[u >> 4]);
            out.push_back(hex[u & 15]);
        }
    }
    return out + (bytes.size() > 16 ? "...'" : "'");
}

// The text after the diagnostic's last "Run-time error: " (or its last line).
std::string last_words(const std::string& diagnostic) {
    const std::string mark = "Run-time error: ";
    const auto at = diagnostic.rfind(mark);
    if (at != std::string::npos) return diagnostic.substr(at + mark.size());
    const auto bar = diagnostic.rfind(" | ");
    return bar == std::string::npos ? diagnostic : diagnostic.substr(bar + 3);
}

class Tokens {
  public:
    explicit Tokens(std::string_view text) : text_(text) {}
    // The next item; empty at the end. '#' starts a comment in the header.
    std::string_view next(bool comments) {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (comments && c == '#') {
                while (at_ < text_.size() && text_[at_] != '\n') ++at_;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == '\f' || c == '\v') {
                ++at_;
            } else {
                break;
            }
        }
        const std::size_t start = at_;
        while (at_ < text_.size() && !std::strchr(" \t\n\r,\f\v", text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

bool whole_number(std::string_view token, long long& value) {
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc() && end == token.data() + token.size();
}

// How many grey values a list item stands for: "7" one, "3*7" three; 0 when
// it is not a value.
long long values_in(std::string_view token) {
    long long value = 0;
    const auto star = token.find('*');
    if (star == std::string_view::npos) return whole_number(token, value) ? 1 : 0;
    long long repeat = 0;
    if (!whole_number(token.substr(0, star), repeat) || repeat <= 0) return 0;
    const std::string_view rest = token.substr(star + 1);
    return rest.empty() || whole_number(rest, value) ? repeat : 0;
}

// The first `n` bytes of a regular file; fewer when it is shorter or cannot be read.
std::string first_bytes(const std::string& file, std::size_t n) {
    struct stat st {};
    if (sys::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    const int fd = sys::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {};
    std::string head(n, '\0');
    const ssize_t got = sys::pread(fd, head.data(), n, 0);
    sys::close(fd);
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return head;
}

std::string read_whole(int fd, int& error) {
    std::string text;
    char buffer[65536];
    while (text.size() < longest_read) {
        const ssize_t n = sys::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Whether the fault found agrees with what stopped the program: this scan
// is simpler than the program's reader, whose words then stand alone.
bool agrees(std::string_view fault, const std::string& diagnostic) {
    if (fault.starts_with("ends")) return diagnostic.find("End of file") != std::string::npos;
    if (fault.starts_with("has ")) return diagnostic.find("Run-time error: Bad ") != std::string::npos;
    return true;
}

// What is wrong with the file the program could not read; empty when this
// reading finds nothing wrong, or nothing the program met.
std::string file_fault(const std::string& file, const std::string& diagnostic) {
    struct stat st {};
    if (sys::stat(file.c_str(), &st) != 0) return file + ": " + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return file + " is a directory, not a frame";
    if (!S_ISREG(st.st_mode)) return {};
    const int fd = sys::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return "cannot read " + file + ": " + std::strerror(errno);
    int error = 0;
    const std::string text = read_whole(fd, error);
    sys::close(fd);
    if (error != 0) return "cannot read " + file + ": " + std::strerror(error);
    const std::string fault = grey_map_fault(text);
    return fault.empty() || !agrees(fault, diagnostic) ? std::string() : file + " " + fault;
}

}  // namespace

std::string grey_map_fault(std::string_view text) {
    if (text.empty()) return "is empty";
    if (!text.starts_with("P2") || text.size() < 3 || !std::strchr(" \t\n\r", text[2]))
        return "is not a plain grey map: it starts with " + quoted(text.substr(0, 2)) + ", not 'P2'";
    Tokens tokens(text.substr(3));
    static constexpr const char* header[] = {"its width", "its height", "its largest grey value"};
    long long size[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::string_view token = tokens.next(true);
        if (token.empty()) return std::string("ends in its header, before ") + header[i];
        if (!whole_number(token, size[i]) || size[i] <= 0)
            return "has " + quoted(token) + " where " + header[i] + " belongs";
    }
    const long long width = size[0];
    const long long height = size[1];
    long long count = 0;
    while (count < width * height) {
        const std::string_view token = tokens.next(false);
        const long long row = count / width + 1;
        const std::string where = "row " + std::to_string(row) + " of " + std::to_string(height);
        if (token.empty()) return (count % width == 0 ? "ends before " : "ends in ") + where;
        const long long values = values_in(token);
        if (values == 0) return "has " + quoted(token) + " in " + where + ", where a grey value belongs";
        count += values;
    }
    return {};
}

std::string failure_reason(const std::string& file, result::RowStatus status, const std::string& diagnostic) {
    using result::Status;
    if (status.measured()) return {};
    if (status.status == Status::killed)
        return "the process measuring " + file + " was killed by signal " + std::to_string(status.number) + " (" +
               strsignal(status.number) + ")";
    if (status.status == Status::refused_frame) {
        // A colour or bitmap PNM: which one it is matters more than the decoder's words.
        if (const std::string head = first_bytes(file, 2); head.size() == 2 && head[0] == 'P' && head[1] != '5')
            return file + " is not a grey map: it starts with " + quoted(head);
        // "Frame not read (PNG): why"
        const auto open = diagnostic.find('(');
        const auto close = diagnostic.find("): ");
        if (open != std::string::npos && close != std::string::npos && open < close)
            return file + " is a " + diagnostic.substr(open + 1, close - open - 1) + " frame its decoder refused: " +
                   diagnostic.substr(close + 3);
        return file + " is a frame its decoder refused";
    }
    if (status.status == Status::out_of_memory || diagnostic.find("Memory allocation failed") != std::string::npos)
        return "not enough memory to measure " + file;
    if (status.status == Status::unmeasurable) {
        std::string words = last_words(diagnostic);
        // "No image column ..." reads on after "but".
        if (words.size() > 1 && words[0] >= 'A' && words[0] <= 'Z' && words[1] >= 'a' && words[1] <= 'z')
            words[0] = static_cast<char>(words[0] - 'A' + 'a');
        return file + " was read, but " + words;
    }
    const std::string fault = file_fault(file, diagnostic);
    if (!fault.empty()) return fault;
    return "the reading of " + file + " stopped: " + last_words(diagnostic);
}

}  // namespace anglerot::batch
