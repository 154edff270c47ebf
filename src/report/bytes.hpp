#pragma once
// Values as their own bytes, for the files a batch's report reads back in
// the process that wrote them (the pictures, the search store).
#include <cstring>
#include <string>
#include <string_view>

namespace anglerot::report::bytes {

template <typename T>
void put(std::string& out, const T& value) {
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    out.append(raw, sizeof value);
}

// False, `in` as it was, when fewer bytes remain than the value needs.
template <typename T>
bool take(std::string_view& in, T& value) {
    if (in.size() < sizeof value) return false;
    std::memcpy(&value, in.data(), sizeof value);
    in.remove_prefix(sizeof value);
    return true;
}

}  // namespace anglerot::report::bytes
