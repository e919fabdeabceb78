#include "app/configfile.h"

#include "app/basetools.h"
#include "platform/exceptions.h"
#include "platform/filemodes.h"
#include "platform/messages.h"
#include "platform/programfiles.h"
#include "records/codes.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;
namespace L = ConfigLayout;

ConfigRecord config;
GeneralSettings generalSettings;

// ---------------------------------------------------------------- texts

std::string cutUtf8Bytes(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    // Step back over continuation bytes so that no sequence is split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string cutUtf8Chars(const std::string& text, std::size_t maxChars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == maxChars)
                return text.substr(0, i);
            ++chars;
        }
    }
    return text;
}

// ---------------------------------------------------------------- codec

namespace {

void putInt(ConfigBytes& b, std::size_t at, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(u >> (8 * i));
}

std::int32_t getInt(const ConfigBytes& b, std::size_t at) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

// A NUL-terminated text in a field of size bytes (the last byte stays NUL).
void putText(ConfigBytes& b, std::size_t at, std::size_t size, const std::string& text) {
    const std::string cut = cutUtf8Bytes(text.substr(0, text.find('\0')), size - 1);
    std::memcpy(&b[at], cut.data(), cut.size());
}

std::string getText(const ConfigBytes& b, std::size_t at, std::size_t size) {
    const auto* begin = reinterpret_cast<const char*>(&b[at]);
    return std::string(begin, strnlen(begin, size));
}

// The fields of the record that share a representation, with the rule the
// settings window keeps for each; one table drives encoding, decoding and
// the check of a file's record.
struct IntField {
    const char* name;
    std::size_t offset;
    std::int32_t ConfigRecord::*member;
    std::int32_t min;
    std::int32_t max;
};

namespace C = ConfigLimits;
const IntField intFields[] = {
    {"fontColor", L::fontColor, &ConfigRecord::fontColor, 0, C::maxColor},
    {"fontSize", L::fontSize, &ConfigRecord::fontSize, 1, C::maxFontSize},
    {"fontPitch", L::fontPitch, &ConfigRecord::fontPitch, 0, 2},
    {"rows", L::rows, &ConfigRecord::rows, 1, C::maxEditNumber},
    {"days", L::days, &ConfigRecord::days, 1, C::maxEditNumber},
    {"unitsPerLabel", L::unitsPerLabel, &ConfigRecord::unitsPerLabel, 1, C::maxEditNumber},
    {"copies", L::copies, &ConfigRecord::copies, 0, C::maxEditNumber},
    {"newCodeColor", L::newCodeColor, &ConfigRecord::newCodeColor, 0, C::maxColor},
    {"telephoneLength", L::telephoneLength, &ConfigRecord::telephoneLength, 0,
     C::maxTelephoneLength},
    {"scheduleId", L::scheduleId, &ConfigRecord::scheduleId, 0, INT32_MAX},
};

// One byte, 0 or 1.
struct FlagField {
    const char* name;
    std::size_t offset;
    bool ConfigRecord::*member;
};

const FlagField flagFields[] = {
    {"clearAfter", L::clearAfter, &ConfigRecord::clearAfter},
    {"clearOnNew", L::clearOnNew, &ConfigRecord::clearOnNew},
    {"remember", L::remember, &ConfigRecord::remember},
    {"search", L::search, &ConfigRecord::search},
    {"autoRefresh", L::autoRefresh, &ConfigRecord::autoRefresh},
    {"alternate", L::alternate, &ConfigRecord::alternate},
    {"info", L::info, &ConfigRecord::info},
    {"printDays", L::printDays, &ConfigRecord::printDays},
    {"week", L::week, &ConfigRecord::week},
    {"vertical", L::vertical, &ConfigRecord::vertical},
    {"filter", L::filter, &ConfigRecord::filter},
    {"signedScheduled", L::signedScheduled, &ConfigRecord::signedScheduled},
    {"highlightUnsigned", L::highlightUnsigned, &ConfigRecord::highlightUnsigned},
    {"invoice", L::invoice, &ConfigRecord::invoice},
    {"review", L::review, &ConfigRecord::review},
    {"cancelled", L::cancelled, &ConfigRecord::cancelled},
    {"repurchase", L::repurchase, &ConfigRecord::repurchase},
};

// Valid UTF-8 without control characters: what the window's edits, the
// font dialog and the folder dialog give.
bool isCleanText(const std::string& text) {
    const bool control = std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
    return !control && QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                               .toUtf8()
                               .toStdString() == text;
}

bool isFontName(const std::string& text) {
    return !text.empty();
}
bool isPostcodeMode(const std::string& text) {
    return postcodeEditValue(text) == text;
}
bool isFolder(const std::string& text) {
    return text.empty() || text.front() == '/';
}

// A NUL-terminated text in a field of size bytes.
struct TextField {
    const char* name;
    std::size_t offset;
    std::size_t size;
    std::string ConfigRecord::*member;
    bool (*fits)(const std::string&);
};

const TextField textFields[] = {
    {"fontName", L::fontName, L::fontNameSize, &ConfigRecord::fontName, isFontName},
    {"postcodeMode", L::postcodeMode, L::postcodeModeSize, &ConfigRecord::postcodeMode,
     isPostcodeMode},
    {"documentsPath", L::documentsPath, L::pathSize, &ConfigRecord::documentsPath, isFolder},
    {"templatesPath", L::templatesPath, L::pathSize, &ConfigRecord::templatesPath, isFolder},
};

} // namespace

ConfigBytes encodeConfig(const ConfigRecord& r) {
    ConfigBytes b{};
    b[L::fontCharset] = r.fontCharset;
    b[L::fontStyle] = r.fontStyle;
    for (const IntField& f : intFields)
        putInt(b, f.offset, r.*f.member);
    for (const FlagField& f : flagFields)
        b[f.offset] = r.*f.member ? 1 : 0;
    for (const TextField& f : textFields)
        putText(b, f.offset, f.size, r.*f.member);
    return b;
}

ConfigRecord decodeConfig(const ConfigBytes& b) {
    ConfigRecord r;
    r.fontCharset = b[L::fontCharset];
    r.fontStyle = b[L::fontStyle];
    for (const IntField& f : intFields)
        r.*f.member = getInt(b, f.offset);
    for (const FlagField& f : flagFields)
        r.*f.member = b[f.offset] != 0;
    for (const TextField& f : textFields)
        r.*f.member = getText(b, f.offset, f.size);
    return r;
}

ConfigRecord decodeCheckedConfig(const ConfigBytes& b, std::vector<std::string>* replaced) {
    ConfigRecord r = decodeConfig(b);
    const ConfigRecord defaults = defaultConfig();
    auto fallBack = [&](const char* name, auto member) {
        r.*member = defaults.*member;
        if (replaced)
            replaced->push_back(name);
    };
    for (const IntField& f : intFields)
        if (r.*f.member < f.min || r.*f.member > f.max)
            fallBack(f.name, f.member);
    if ((r.fontStyle & ~C::fontStyleBits) != 0)
        fallBack("fontStyle", &ConfigRecord::fontStyle);
    for (const FlagField& f : flagFields)
        if (b[f.offset] > 1)
            fallBack(f.name, f.member);
    for (const TextField& f : textFields) {
        const std::string& text = r.*f.member;
        const bool terminated = text.size() < f.size;
        if (!terminated || !isCleanText(text) || !f.fits(text))
            fallBack(f.name, f.member);
    }
    return r;
}

ConfigRecord defaultConfig() {
    ConfigRecord r;
    r.fontCharset = 1; // the default character set
    r.fontName = "DejaVu Sans";
    r.fontColor = 0; // black
    r.fontSize = 8;
    r.fontPitch = 0;
    r.fontStyle = 0;
    r.rows = 10;
    r.days = 7;
    r.unitsPerLabel = 1;
    r.clearAfter = true;
    r.clearOnNew = false;
    r.remember = true;
    r.search = true;
    r.autoRefresh = true;
    r.alternate = true;
    r.info = true;
    r.printDays = true;
    r.week = true;
    r.vertical = false;
    r.filter = false;
    r.signedScheduled = false;
    r.highlightUnsigned = true;
    r.invoice = false;
    r.review = false;
    r.copies = 1;
    r.newCodeColor = 0x80FF00; // the colour of the code "appointment" seeded on first run
    r.telephoneLength = 0;     // no telephone mask
    r.postcodeMode = "";       // no postcode mask or completion
    r.documentsPath = "";      // the documents folder beside the program
    r.templatesPath = "";      // the templates folder beside the program
    r.scheduleId = 0;          // no default schedule: the planner takes the first
    r.cancelled = false;
    r.repurchase = false;
    return r;
}

GeneralSettings generalOf(const ConfigRecord& r) {
    GeneralSettings g;
    g.scheduleId = r.scheduleId;
    g.remember = r.remember;
    g.search = r.search;
    g.clearAfter = r.clearAfter;
    g.clearOnNew = r.clearOnNew;
    g.signedScheduled = r.signedScheduled;
    g.highlightUnsigned = r.highlightUnsigned;
    g.review = r.review;
    g.repurchase = r.repurchase;
    g.invoice = r.invoice;
    g.documentsPath = cutUtf8Bytes(r.documentsPath, L::pathSize - 1);
    g.templatesPath = cutUtf8Bytes(r.templatesPath, L::pathSize - 1);
    return g;
}

void applyGeneral(ConfigRecord& r, const GeneralSettings& g) {
    r.remember = g.remember;
    r.search = g.search;
    r.clearAfter = g.clearAfter;
    r.clearOnNew = g.clearOnNew;
    r.signedScheduled = g.signedScheduled;
    r.highlightUnsigned = g.highlightUnsigned;
    r.review = g.review;
    r.repurchase = g.repurchase;
    r.invoice = g.invoice;
    r.documentsPath = g.documentsPath;
    r.templatesPath = g.templatesPath;
}

// ---------------------------------------------------------------- files

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The current file. A file that can be read but not written stays usable
// for reading; saving into it is reported.
struct CurrentFile {
    File file;
    std::string path;
    bool global = false;
    bool writable = false;
};
CurrentFile current;

bool isScheduleId(const std::string& id) {
    return !id.empty() && id.size() <= 10 &&
           std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c); }) &&
           std::stoll(id) <= INT32_MAX;
}

std::string errorText(int messageId, const std::string& path) {
    return loadStr(messageId) + path;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

bool writeRecord(std::FILE* f, const ConfigRecord& record) {
    const ConfigBytes bytes = encodeConfig(record);
    return std::fseek(f, 0, SEEK_SET) == 0 &&
           std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
}

// A missing global file is created from the default file the program ships,
// or from the built-in defaults when there is none.
void ensureGlobalFile() {
    const fs::path global = globalConfigPath();
    std::error_code ec;
    if (fs::exists(global, ec))
        return;
    const fs::path installed = ProgramFiles::shippedPath("velkora.cfg");
    if (installed != global && fs::file_size(installed, ec) >= L::size && !ec &&
        fs::copy_file(installed, global, ec)) {
        FileModes::asMadeHere(global.string());
        return;
    }
    writeConfigFile(global.string(), defaultConfig());
}

// The file's record is made current: general settings and default folders.
void adoptRecord(bool global, const std::string& scheduleId) {
    if (global) {
        generalSettings = generalOf(config);
        reconnectDrive(generalSettings.documentsPath.substr(0, 2));
        reconnectDrive(generalSettings.templatesPath.substr(0, 2));
    } else {
        config.scheduleId = static_cast<std::int32_t>(std::stoll(scheduleId));
        applyGeneral(config, generalSettings);
    }
    // The default is only put into the record, so that an empty folder is
    // saved again and keeps following the data folder.
    const std::string home = ProgramFiles::dataFolder();
    if (generalSettings.documentsPath.empty())
        config.documentsPath = cleanPath(home + "/documents");
    if (generalSettings.templatesPath.empty())
        config.templatesPath = cleanPath(home + "/templates");
    // A first run finds the templates the program ships in its folder.
    if (global)
        ProgramFiles::installShippedTemplates(config.templatesPath);
}

// Opens the global ("") or a schedule's file. In reopen mode a file that
// cannot be opened is skipped: false, and the previous file stays current.
bool openFile(const std::string& scheduleId, bool reopen) {
    const bool global = scheduleId.empty();
    if (!global && !isScheduleId(scheduleId)) {
        // Only decimal ids name a file beside the program.
        if (reopen)
            return false;
        throw ProgException(errorText(43, scheduleConfigPath(scheduleId)));
    }
    const std::string path = global ? globalConfigPath() : scheduleConfigPath(scheduleId);
    std::error_code ec;
    if (!reopen && !global && !fs::exists(path, ec)) {
        ensureGlobalFile();
        if (fs::copy_file(globalConfigPath(), path, ec))
            FileModes::asMadeHere(path);
    }
    if (global)
        ensureGlobalFile();

    bool writable = true;
    File file(std::fopen(path.c_str(), "r+b"));
    if (!file && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        file.reset(std::fopen(path.c_str(), "rb"));
        writable = false;
    }
    if (!file) {
        if (reopen)
            return false;
        throw ProgException(errorText(43, path));
    }

    closeConfig();
    current = CurrentFile{std::move(file), path, global, writable};
    ConfigBytes bytes{};
    if (std::fread(bytes.data(), 1, bytes.size(), current.file.get()) < bytes.size())
        throw ProgException(errorText(41, path));
    // Broken values are replaced, not refused: the program starts and the
    // settings window shows, and saves, the defaults that took their place.
    std::vector<std::string> replaced;
    config = decodeCheckedConfig(bytes, &replaced);
    if (!replaced.empty())
        trace(errorText(41, path) + " (default values for: " + joined(replaced) + ")");
    adoptRecord(global, scheduleId);
    return true;
}

} // namespace

std::string globalConfigPath() {
    return ProgramFiles::programPath(".cfg");
}

std::string scheduleConfigPath(const std::string& scheduleId) {
    return ProgramFiles::programPath("." + scheduleId);
}

std::string currentConfigPath() {
    return current.path;
}

bool writeConfigFile(const std::string& path, const ConfigRecord& record) {
    File file(std::fopen(path.c_str(), "wb"));
    return file && writeRecord(file.get(), record) && std::fclose(file.release()) == 0;
}

void openConfig(const std::string& scheduleId) {
    // The code cache's default code takes its colour from the settings.
    static const bool sourceSet = (setNewCodeColorSource([] { return config.newCodeColor; }), true);
    (void)sourceSet;
    openFile(scheduleId, false);
}

void closeConfig() {
    current = CurrentFile{};
}

void saveConfig() {
    if (!current.file)
        return;
    std::optional<std::string> failedPath;
    auto writeCurrent = [&] {
        if (!current.writable || !writeRecord(current.file.get(), config))
            failedPath = failedPath.value_or(current.path);
    };

    writeCurrent();
    const bool wasGlobal = current.global;
    const std::string scheduleId = std::to_string(config.scheduleId);
    const GeneralSettings general = generalSettings;

    // A global file removed meanwhile is created again rather than losing
    // the general settings.
    if (openFile("", true)) {
        generalSettings = general;
        config.scheduleId = general.scheduleId;
        applyGeneral(config, general);
        writeCurrent();
    } else {
        failedPath = failedPath.value_or(globalConfigPath());
    }

    // The file that was current before the save becomes current again.
    if (!wasGlobal)
        openFile(scheduleId, true);
    else
        adoptRecord(true, "");

    if (failedPath)
        throw UserException(errorText(45, *failedPath));
}

// ---------------------------------------------------------------- edit rules

std::int32_t numberEditValue(const std::string& text, std::int32_t old, std::int32_t min,
                             std::int32_t max) {
    try {
        const int value = strToInt(text);
        return value < min || value > max ? old : value;
    } catch (const Exception&) {
        return old;
    }
}

std::string postcodeEditValue(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    std::string trimmed = text.substr(first, last - first + 1);
    for (char& c : trimmed)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return cutUtf8Chars(trimmed, 12);
}
