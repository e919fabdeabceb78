#pragma once
// The binary configuration files: one installation-wide file (velkora.cfg)
// and one per schedule (velkora.<schedule id>), each a single 700-byte
// little-endian record. Exactly one file is current at a time; its record is
// held in `config` and read directly by every part of the program.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The settings record. Texts are UTF-8; on disk they are NUL-terminated byte
// fields of the sizes given in ConfigLayout.
struct ConfigRecord {
    std::uint8_t fontCharset = 0;
    std::string fontName;       // at most 50 bytes on disk
    std::int32_t fontColor = 0; // 0x00BBGGRR
    std::int32_t fontSize = 0;  // points
    std::int32_t fontPitch = 0; // 0 default, 1 variable, 2 fixed
    std::uint8_t fontStyle = 0; // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    std::int32_t rows = 0;
    std::int32_t days = 0;
    std::int32_t unitsPerLabel = 0;
    bool clearAfter = false; // general
    bool clearOnNew = false; // general
    bool remember = false;   // general
    bool search = false;     // general
    bool autoRefresh = false;
    bool alternate = false;
    bool info = false;
    bool printDays = false;
    bool week = false;
    bool vertical = false;
    bool filter = false;
    bool signedScheduled = false;   // general
    bool highlightUnsigned = false; // general
    bool invoice = false;           // general
    bool review = false;            // general
    std::int32_t copies = 0;
    std::int32_t newCodeColor = 0;
    std::int32_t telephoneLength = 0;
    std::string postcodeMode;
    std::string documentsPath; // general; empty = default folder
    std::string templatesPath; // general; empty = default folder
    std::int32_t scheduleId = 0;
    bool cancelled = false;
    bool repurchase = false; // general

    bool operator==(const ConfigRecord&) const = default;
};

// Byte offsets and sizes of the fields in the file.
namespace ConfigLayout {
inline constexpr std::size_t size = 700;
inline constexpr std::size_t fontCharset = 0;
inline constexpr std::size_t fontName = 1, fontNameSize = 51;
inline constexpr std::size_t fontColor = 52;
inline constexpr std::size_t fontSize = 56;
inline constexpr std::size_t fontPitch = 60;
inline constexpr std::size_t fontStyle = 64;
inline constexpr std::size_t rows = 68;
inline constexpr std::size_t days = 72;
inline constexpr std::size_t unitsPerLabel = 76;
inline constexpr std::size_t clearAfter = 80;
inline constexpr std::size_t clearOnNew = 81;
inline constexpr std::size_t remember = 82;
inline constexpr std::size_t search = 83;
inline constexpr std::size_t autoRefresh = 84;
inline constexpr std::size_t alternate = 85;
inline constexpr std::size_t info = 86;
inline constexpr std::size_t printDays = 87;
inline constexpr std::size_t week = 88;
inline constexpr std::size_t vertical = 89;
inline constexpr std::size_t filter = 90;
inline constexpr std::size_t signedScheduled = 91;
inline constexpr std::size_t highlightUnsigned = 92;
inline constexpr std::size_t invoice = 93;
inline constexpr std::size_t review = 94;
inline constexpr std::size_t copies = 96;
inline constexpr std::size_t newCodeColor = 100;
inline constexpr std::size_t telephoneLength = 104;
inline constexpr std::size_t postcodeMode = 108, postcodeModeSize = 64;
inline constexpr std::size_t documentsPath = 172, pathSize = 260;
inline constexpr std::size_t templatesPath = 432;
inline constexpr std::size_t scheduleId = 692;
inline constexpr std::size_t cancelled = 696;
inline constexpr std::size_t repurchase = 697;
} // namespace ConfigLayout

// The values the settings window can give: two-digit edits, the telephone
// length of the archive's masks, the font dialog's sizes, 0x00BBGGRR colours.
namespace ConfigLimits {
inline constexpr std::int32_t maxEditNumber = 99;
inline constexpr std::int32_t maxTelephoneLength = 16;
inline constexpr std::int32_t maxFontSize = 512;
inline constexpr std::int32_t maxColor = 0xFFFFFF;
inline constexpr std::uint8_t fontStyleBits = 0x0F;
} // namespace ConfigLimits

using ConfigBytes = std::array<unsigned char, ConfigLayout::size>;

// The file image of a record (padding bytes zero) and back.
ConfigBytes encodeConfig(const ConfigRecord& record);
ConfigRecord decodeConfig(const ConfigBytes& bytes);

// The record of a file, each field checked against what the settings window
// can store: rows, days, units per label 1-99, copies 0-99, telephone length
// 0-16, colours 0x000000-0xFFFFFF, font size 1-512, pitch 0-2, style bits
// 0-3, flags 0 or 1, the schedule id not negative, texts NUL-terminated in
// their fields, valid UTF-8 without control characters, a font name, a
// postcode mode as the window stores it, folders empty or absolute.
// A damaged or foreign file must not stop the program nor make it build a
// plan of millions of days: every field that breaks its rule falls back to
// its value in defaultConfig() and the other fields are kept. The names of
// the fields that fell back are added to `replaced`.
ConfigRecord decodeCheckedConfig(const ConfigBytes& bytes,
                                 std::vector<std::string>* replaced = nullptr);

// The settings of a new installation, written into the default velkora.cfg.
ConfigRecord defaultConfig();

// The installation's settings carried from file to file.
struct GeneralSettings {
    std::int32_t scheduleId = 0; // the default schedule
    bool remember = false;
    bool search = false;
    bool clearAfter = false;
    bool clearOnNew = false;
    bool signedScheduled = false;
    bool highlightUnsigned = false;
    bool review = false;
    bool repurchase = false;
    bool invoice = false;
    std::string documentsPath;
    std::string templatesPath;

    bool operator==(const GeneralSettings&) const = default;
};

// The general fields of a record (default schedule id := scheduleId), and
// the nine flags and two folders copied into a record (scheduleId untouched).
GeneralSettings generalOf(const ConfigRecord& record);
void applyGeneral(ConfigRecord& record, const GeneralSettings& general);

// The current record and the process-wide general settings.
extern ConfigRecord config;
extern GeneralSettings generalSettings;

// velkora.cfg in the program's home folder; velkora.<id> for a schedule.
std::string globalConfigPath();
std::string scheduleConfigPath(const std::string& scheduleId);

// Makes the global file ("") or the schedule's file current and reads its
// record. A missing global file is created from the installed default file
// or, without one, from defaultConfig(); a missing schedule file is created
// as a byte copy of the global file. Raises ProgException "Error opening "
// + path, or "Invalid file " + path for a file shorter than 700 bytes.
// Fields with values the settings window cannot give take their defaults
// (decodeCheckedConfig); the log names the file and those fields.
void openConfig(const std::string& scheduleId);

// Writes the current record, writes the general settings and the default
// schedule id into the global file and makes the same file current again.
// A file that cannot be written raises UserException "Error writing " + path
// after everything else was saved.
void saveConfig();

// Closes the current file; no file is current afterwards.
void closeConfig();

// The current file's path, "" when none is open.
std::string currentConfigPath();

// Writes record as a complete file at path; false on any failure.
bool writeConfigFile(const std::string& path, const ConfigRecord& record);

// Edit rules of the settings window, kept here so they are testable alone.
// A decimal integer in [min, max] is taken; anything else keeps old.
std::int32_t numberEditValue(const std::string& text, std::int32_t old, std::int32_t min,
                             std::int32_t max);
// Trimmed, lower case, at most 12 characters.
std::string postcodeEditValue(const std::string& text);

// text cut to at most maxBytes bytes without splitting a UTF-8 sequence.
std::string cutUtf8Bytes(const std::string& text, std::size_t maxBytes);
// text cut to at most maxChars UTF-8 characters.
std::string cutUtf8Chars(const std::string& text, std::size_t maxChars);
