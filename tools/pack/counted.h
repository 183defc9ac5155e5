// A number with its noun, singular or plural as the number wants.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pack {

// counted(1, "row") is "1 row", counted(3, "row") "3 rows"; many is the
// plural where adding "s" does not make it.
inline std::string counted(int64_t n, std::string_view one, std::string_view many = {}) {
    std::string out = std::to_string(n) + " ";
    if (n == 1 || n == -1)
        return out += one;
    if (!many.empty())
        return out += many;
    return (out += one) += "s";
}

}  // namespace pack
