#include "report/sampling.hpp"

#include <cctype>
#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "report/statistics.hpp"

namespace anglerot::report {

bool parse_number(const std::string& text, double& value) {
    // strtod would skip leading blanks: a field with one is not a number here.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && errno == 0 && std::isfinite(value);
}

bool assessed(const ImageRow& row) { return !row.trust.fit_angle.empty() || !row.trust.warnings.empty(); }

std::vector<std::string> warning_words(result::WarningSet warnings) {
    std::vector<std::string> words;
    for (const result::WarningWord& w : result::warning_words)
        if (warnings.has(w.warning)) words.emplace_back(w.word);
    return words;
}

std::string warning_list(result::WarningSet warnings) {
    std::string out;
    for (const std::string& word : warning_words(warnings)) out += (out.empty() ? "" : ", ") + word;
    return out;
}

std::optional<double> number_in(const std::string& text) {
    double value;
    if (!parse_number(text, value)) return std::nullopt;
    return value;
}

namespace {

struct Field {
    const char* name;
    std::string ImageRow::*member;
};
constexpr Field measured_fields[] = {
    {"angle", &ImageRow::angle}, {"trial count", &ImageRow::trials}, {"brightest column", &ImageRow::column}};

}  // namespace

DetailPlan plan_details(const std::vector<ImageRow>& rows, DetailLimits limits) {
    DetailPlan plan;
    plan.detailed.assign(rows.size(), false);
    plan.unusual.assign(rows.size(), {});
    for (const Field& field : measured_fields) {
        std::vector<double> values;
        double v;
        for (const ImageRow& row : rows)
            if (row.status.measured() && parse_number(row.*field.member, v)) values.push_back(v);
        const std::optional<Spread> spread = spread_of(values);
        if (!spread) continue;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!rows[i].status.measured() || !parse_number(rows[i].*field.member, v) ||
                !outside_fences(*spread, v, 0.1 * std::fabs(spread->median)))
                continue;
            std::string& why = plan.unusual[i];
            why += (why.empty() ? "" : ", ") + std::string(field.name) + " far from the batch's";
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].status.measured()) {
            plan.unusual[i] = "failed: status " + result::status_text(rows[i].status);
        } else if (!rows[i].trust.warnings.empty()) {
            // The image's own warnings come before how it compares with the batch.
            std::string& why = plan.unusual[i];
            why = "warned " + warning_list(rows[i].trust.warnings) + (why.empty() ? "" : "; " + why);
        }
    }

    std::vector<std::size_t> usual;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (plan.unusual[i].empty())
            usual.push_back(i);
        else
            ++plan.unusual_count;
    }
    plan.usual_count = usual.size();
    // Unusual images take their share first and whatever the usual ones
    // leave; the usual ones the rest.
    const std::size_t sections = rows.size() <= limits.sections ? rows.size() : limits.sections;
    const std::size_t unusual_room =
        std::min(plan.unusual_count,
                 std::max(std::min(limits.unusual, sections), sections - std::min(sections, plan.usual_count)));
    const std::size_t usual_room = std::min(plan.usual_count, sections - unusual_room);
    for (std::size_t i = 0; i < rows.size() && plan.unusual_shown < unusual_room; ++i) {
        if (plan.unusual[i].empty()) continue;
        plan.detailed[i] = true;
        ++plan.unusual_shown;
    }
    // Evenly spread over the input order, which is usually time order.
    for (std::size_t k = 0; k < usual_room; ++k)
        plan.detailed[usual[(2 * k + 1) * usual.size() / (2 * usual_room)]] = true;
    plan.usual_shown = usual_room;
    return plan;
}

}  // namespace anglerot::report
