/*
 * Decides which rows of a batch get a detailed section, and puts warnings into words for that.
 * plan_details works in passes that build on each other: it compares measured rows with the spread
 * of the measured rows, then adds failures and warnings to the reasons, and last shares out the
 * sections. An empty string in `unusual` is what marks a row as usual in the later passes, so the
 * reasons must be complete before the rows are counted.
 */
#include "report/sampling.hpp"

#include <cctype>
#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "report/statistics.hpp"

namespace anglerot::report {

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

namespace {

struct Field {
    const char* name;
    result::Printed result::FrameResult::*member;
};
constexpr Field measured_fields[] = {
    {"angle", &result::FrameResult::angle},
    {"trial count", &result::FrameResult::trials},
    {"brightest column", &result::FrameResult::column}};

}  // namespace

DetailPlan plan_details(const std::vector<ImageRow>& rows, DetailLimits limits) {
    DetailPlan plan;
    plan.detailed.assign(rows.size(), false);
    plan.unusual.assign(rows.size(), {});
    // Failed rows neither shape the spread nor are held against it; their reason comes from the
    // next pass.
    for (const Field& field : measured_fields) {
        std::vector<double> values;
        for (const ImageRow& row : rows)
            if (const auto v = (row.*field.member).number(); v && row.status.measured()) values.push_back(*v);
        const std::optional<Spread> spread = spread_of(values);
        if (!spread) continue;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::optional<double> v = (rows[i].*field.member).number();
            // With a median of 40 the reach is at least 4, even when the quartiles coincide.
            if (!rows[i].status.measured() || !v || !outside_fences(*spread, *v, 0.1 * std::fabs(spread->median)))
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
    // With the default limits, 300 unusual and 700 usual rows get 150 and 50 sections; 980 unusual
    // and 20 usual get 180 and 20, as the usual ones cannot fill their 50.
    const std::size_t unusual_room =
        std::min(plan.unusual_count,
                 std::max(std::min(limits.unusual, sections), sections - std::min(sections, plan.usual_count)));
    // Never more than there are usual rows, so that the middles of usual_room equal stretches,
    // taken below, are distinct indices: 3 out of 10 gives 1, 5 and 8.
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
