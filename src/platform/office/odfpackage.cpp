/*
 * Builds a zip archive in memory from named parts and writes it to disk in one go. Adding a part
 * only appends it to a list; checksums, offsets and the manifest are worked out anew whenever the
 * bytes are asked for, so parts may still be added between two calls. Each entry goes straight
 * into the archive while its matching record grows in a separate directory string, which is joined
 * on behind the last entry and followed by the closing record.
 */
#include "platform/office/odfpackage.h"

#include <array>
#include <cstdint>
#include <fstream>

namespace {

// The table holds the result of eight shift steps for each byte value, so the loop needs one
// lookup per byte. It is built once, on the first call. Empty data gives 0, since the start value
// is XORed with itself.
std::uint32_t crc32(const std::string& data) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data)
        crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Low byte first, as zip demands whatever the machine's own byte order: 0x0021 is written as 21
// 00. Bits above the sixteenth are dropped.
void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// The fields local and central headers share, from "version needed" to the
// extra field's length. Times are 1980-01-01 00:00 so that builds repeat.
void putCommonFields(std::string& out, const std::string& name, const std::string& data) {
    put16(out, 20);     // version needed: 2.0
    put16(out, 0x0800); // names are UTF-8
    put16(out, 0);      // stored
    put16(out, 0);      // time
    // Day 1 in the low five bits, month 1 above them (1 << 5), years since 1980 above that: 1 + 32
    // = 0x21.
    put16(out, 0x0021); // date 1980-01-01
    put32(out, crc32(data));
    // Compressed and uncompressed size, equal because nothing is compressed.
    put32(out, static_cast<std::uint32_t>(data.size()));
    put32(out, static_cast<std::uint32_t>(data.size()));
    put16(out, static_cast<std::uint32_t>(name.size()));
    put16(out, 0); // extra field
}

std::string mediaTypeOf(const std::string& name) {
    // The length test keeps size() - 4 from wrapping below zero on short names. "content.xml"
    // gives text/xml, "logo.png" an empty type.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0 ? "text/xml" : "";
}

} // namespace

OdfPackage::OdfPackage(std::string mediaType) : mediaType_(std::move(mediaType)) {}

void OdfPackage::add(const std::string& name, std::string content) {
    parts_.emplace_back(name, std::move(content));
}

std::string OdfPackage::manifest() const {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<manifest:manifest "
                      "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                      "manifest:version=\"1.2\">\n"
                      " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
                      "manifest:media-type=\"" +
                      mediaType_ + "\"/>\n";
    for (const auto& [name, content] : parts_)
        xml += " <manifest:file-entry manifest:full-path=\"" + name + "\" manifest:media-type=\"" +
               mediaTypeOf(name) + "\"/>\n";
    return xml + "</manifest:manifest>\n";
}

std::string OdfPackage::bytes() const {
    std::vector<std::pair<std::string, std::string>> entries;
    // Must stay first: behind a 30-byte header and the 8-byte name, the media type then starts at
    // byte 38, where a reader can find it without unpacking the archive.
    entries.emplace_back("mimetype", mediaType_);
    entries.insert(entries.end(), parts_.begin(), parts_.end());
    entries.emplace_back("META-INF/manifest.xml", manifest());

    std::string archive;
    std::string directory;
    for (const auto& [name, data] : entries) {
        // Taken before the header is appended, since the directory must point at the header's
        // start. With the default media type of 39 characters the second entry lies at 30 + 8 + 39
        // = 77.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        put32(archive, 0x04034b50);
        putCommonFields(archive, name, data);
        archive += name;
        archive += data;

        put32(directory, 0x02014b50);
        put16(directory, 20); // made by: 2.0
        putCommonFields(directory, name, data);
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += name;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    // Entries on this disk, then entries in total; the same number, as there is only one disk.
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put16(archive, static_cast<std::uint32_t>(entries.size()));
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, 0); // comment
    return archive;
}

bool OdfPackage::write(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string data = bytes();
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing flushes what is still buffered, so a full disk may show only here. The stream also
    // remembers a failed open or write, so one test afterwards covers all three.
    out.close();
    return static_cast<bool>(out);
}
