/*
 * Splits a line of text into parts, and quotes a single part so that splitting with the default
 * delimiter and quote gives it back unchanged. The splitter is one forward scan over a shared
 * index, with blanks skipped before and after each part.
 */
#include "platform/delimitedtext.h"

namespace {

bool isBlank(char c) {
    // Blanks are the bytes 1 to 32, so tabs and line ends count; a null byte does not.
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= ' ';
}

} // namespace

std::optional<std::vector<std::string>> splitDelimited(const std::string& text, char delimiter,
                                                       char quote, UnclosedQuote unclosed) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        std::string part;
        if (text[i] == quote) {
            bool closed = false;
            // With ' as the quote, 'it''s',x gives it's and then x: the doubled quote adds one and
            // skips both, the single one closes the part.
            for (++i; i < n; ++i) {
                if (text[i] != quote) {
                    part += text[i];
                } else if (i + 1 < n && text[i + 1] == quote) {
                    part += quote;
                    ++i;
                } else {
                    ++i;
                    closed = true;
                    break;
                }
            }
            if (!closed && unclosed == UnclosedQuote::refuse)
                return std::nullopt;
        } else {
            const std::size_t start = i;
            while (i < n && !isBlank(text[i]) && text[i] != delimiter)
                ++i;
            // The part is empty when the scan already stands on a delimiter, so a,,b gives a, an
            // empty part and b.
            part = text.substr(start, i - start);
        }
        parts.push_back(std::move(part));
        skipBlanks();
        if (i < n && text[i] == delimiter) {
            if (i + 1 == n)
                parts.emplace_back(); // a trailing delimiter ends with an empty part
            ++i;
            skipBlanks();
        }
    }
    return parts;
}

std::string quotedStr(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}
