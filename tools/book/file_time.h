// A file's last-write time as people read it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace book {

// "1995-03-14 10:00:00 UTC" for seconds since 1970.
inline std::string timeAsDate(int64_t secondsSince1970) {
    std::time_t when = static_cast<std::time_t>(secondsSince1970);
    std::tm utc{};
    if (gmtime_r(&when, &utc) == nullptr)
        return std::to_string(secondsSince1970) + " seconds after 1970";
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

}  // namespace book
