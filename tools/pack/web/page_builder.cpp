#include "tools/pack/web/page_builder.h"

#include <zlib.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace web {
namespace {

std::atomic<CompressionFaultHook> compressionFaultHook{nullptr};

// Runs call unless the hook fails it, as zlib fails one: its error status.
template <class Call>
int zlibCall(CompressionCall which, Call&& call) {
    const CompressionFaultHook hook = compressionFaultHook.load(std::memory_order_relaxed);
    const int fault = hook == nullptr ? Z_OK : hook(which);
    return fault != Z_OK ? fault : call();
}

// A zlib failure in our words.
std::string zlibFailure(int status) {
    return status == Z_MEM_ERROR ? "out of memory" : "zlib's status " + std::to_string(status);
}

// Every placeholder of the template replaced by its value; a value is never
// searched again, so a part that happens to hold a placeholder's name stays
// as it is. Throws when the template lacks one of them.
std::string filled(const std::string& page, const std::map<std::string, std::string>& values) {
    std::string out;
    std::set<std::string> used;
    size_t from = 0;
    for (size_t at; (at = page.find('@', from)) != std::string::npos;) {
        const size_t end = page.find('@', at + 1);
        if (end == std::string::npos) {
            break;
        }
        const auto found = values.find(page.substr(at, end + 1 - at));
        if (found == values.end()) {
            out.append(page, from, at + 1 - from);
            from = at + 1;
            continue;
        }
        out.append(page, from, at - from);
        out += found->second;
        used.insert(found->first);
        from = end + 1;
    }
    out.append(page, from);
    for (const auto& [placeholder, value] : values) {
        if (used.count(placeholder) == 0) {
            throw std::invalid_argument("the page template has no " + placeholder);
        }
    }
    return out;
}

// A script element's text ends at the first "</script"; JavaScript reads
// "<\/script" as the same characters.
std::string scriptSafe(const std::string& code) {
    std::string out;
    out.reserve(code.size());
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '<' && i + 1 < code.size() && code[i + 1] == '/') {
            out += "<\\";
            continue;
        }
        out += code[i];
    }
    return out;
}

// JSON in a script element: every '<' as \u003c, which reads as the same
// character, so that no text in it ends the element ("</script") or starts
// the escaped states ("<!--", "<script") in which the element's own end no
// longer ends it.
std::string jsonForScript(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    for (char c : json) {
        if (c == '<') {
            out += "\\u003c";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

void setCompressionFaultHook(CompressionFaultHook hook) {
    compressionFaultHook.store(hook, std::memory_order_relaxed);
}

std::vector<uint8_t> gzip(std::span<const uint8_t> bytes) {
    z_stream stream{};
    constexpr int GZIP_WINDOW_BITS = 15 + 16;  // a gzip header and trailer
    const int started = zlibCall(CompressionCall::start, [&] {
        return deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, GZIP_WINDOW_BITS, 9,
                            Z_DEFAULT_STRATEGY);
    });
    if (started != Z_OK) {
        throw std::runtime_error("cannot start compressing: " + zlibFailure(started));
    }
    // The compressor's memory goes however this ends, a buffer refused too.
    const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(&stream, deflateEnd);
    // Room for all of it, so that one call compresses everything.
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32);
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result =
        zlibCall(CompressionCall::compress, [&] { return deflate(&stream, Z_FINISH); });
    if (result != Z_STREAM_END) {
        throw std::runtime_error("cannot compress: " + zlibFailure(result));
    }
    out.resize(stream.total_out);
    return out;
}

std::string base64(std::span<const uint8_t> bytes) {
    static constexpr char DIGITS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) {
            out += DIGITS[(group >> shift) & 0x3F];
        }
    }
    const size_t left = bytes.size() - i;
    if (left > 0) {
        const uint32_t group = (bytes[i] << 16) | (left == 2 ? bytes[i + 1] << 8 : 0);
        out += DIGITS[(group >> 18) & 0x3F];
        out += DIGITS[(group >> 12) & 0x3F];
        out += left == 2 ? DIGITS[(group >> 6) & 0x3F] : '=';
        out += '=';
    }
    return out;
}

std::string htmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string buildPage(const PageParts& parts, std::span<const uint8_t> book, int64_t bookTime,
                      const PageText& text) {
    const std::string icon(parts.icon.begin(), parts.icon.end());
    return filled(parts.pageTemplate,
                  {
                      {"@TITLE@", htmlEscaped(text.title)},
                      {"@DESCRIPTION@", htmlEscaped(text.description)},
                      {"@ICON@", "data:image/svg+xml;base64," + base64(parts.icon)},
                      {"@READER_PAGES@", jsonForScript(text.readerPages)},
                      {"@VIEWER_LOADER@", base64(gzip(parts.viewerLoader))},
                      {"@VIEWER_CODE@", base64(gzip(parts.viewerCode))},
                      {"@BOOK_TIME@", std::to_string(bookTime)},
                      {"@BOOK@", base64(gzip(book))},
                      {"@FRONT_END@", scriptSafe(parts.frontEnd)},
                  });
}

}  // namespace web
