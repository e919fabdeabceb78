// Packs every folder of document parts into an OpenDocument text file:
//   velkora_maketemplates <folder of template folders> <output folder>
// letter/content.xml and letter/meta.xml become letter.odt.

#include "platform/office/odfpackage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Turns each folder directly under the first argument into one package in the output folder. main
// walks the folders, packFolder collects and names the parts, and readAll returns a part's bytes,
// with binary mode keeping line ends and images unchanged.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool packFolder(const fs::path& folder, const fs::path& target) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // Directory iteration has no specified order; sorting adds the parts in the same order each
    // time.
    std::sort(files.begin(), files.end());
    OdfPackage package;
    // Names are relative to the folder, with forward slashes: letter/Pictures/a.png is added as
    // Pictures/a.png.
    for (const fs::path& file : files)
        package.add(fs::relative(file, folder).generic_string(), readAll(file));
    return package.write(target.string());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <template parts> <output folder>\n", argv[0]);
        return 2;
    }
    const fs::path output = argv[2];
    std::error_code ec;
    fs::create_directories(output, ec);
    int failures = 0;
    for (const auto& entry : fs::directory_iterator(argv[1])) {
        if (!entry.is_directory())
            continue;
        // The extension is appended, so a dot in the folder name survives: letter.v2 gives
        // letter.v2.odt.
        const fs::path target = output / (entry.path().filename().string() + ".odt");
        if (!packFolder(entry.path(), target)) {
            std::fprintf(stderr, "cannot write %s\n", target.c_str());
            // The remaining folders are still packed; the exit code reports the failure at the
            // end.
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
