#pragma once
// The toolkit's delimited-text rule, used for ids, macro arguments and the
// object paths of the word processor's automation calls.

#include <optional>
#include <string>
#include <vector>

// What a quote that is never closed does.
enum class UnclosedQuote {
    refuse, // the whole text is refused (nullopt)
    toEnd   // the quoted part runs to the end of the text
};

// Splits text at delimiter: a part enclosed in quote characters may hold
// delimiters and blanks, loses its enclosing quotes and stands for one quote
// where it holds two; unquoted blanks also separate parts.
std::optional<std::vector<std::string>>
splitDelimited(const std::string& text, char delimiter = ',', char quote = '\'',
               UnclosedQuote unclosed = UnclosedQuote::refuse);

// The reverse for one part: text enclosed in single quotes, inner quotes
// doubled, so that its delimiters and blanks stay inside it.
std::string quotedStr(const std::string& text);
