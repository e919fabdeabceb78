#pragma once
// Writes OpenDocument packages (.odt): a zip archive whose first entry is
// the uncompressed media type, with a manifest listing every part. Used for
// the templates the program ships and for documents built on the fly.

#include <string>
#include <utility>
#include <vector>

class OdfPackage {
public:
    // "application/vnd.oasis.opendocument.text" for a text document.
    explicit OdfPackage(std::string mediaType = "application/vnd.oasis.opendocument.text");

    // Adds a part ("content.xml", "Basic/Standard/Module1.xml"); the
    // manifest is written by the package itself.
    void add(const std::string& name, std::string content);

    // The archive's bytes; its parts are stored uncompressed.
    std::string bytes() const;
    // Writes the archive to path; false when it cannot be written.
    bool write(const std::string& path) const;

private:
    std::string manifest() const;

    std::string mediaType_;
    std::vector<std::pair<std::string, std::string>> parts_;
};
