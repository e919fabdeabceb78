// The configuration files on real files in a temporary home folder.

#include "app/configfile.h"
#include "platform/exceptions.h"
#include "support/dialoganswerer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened yields an empty vector, so callers check the size before they
// index.
std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ConfigBytes bytesOf(const std::string& path) {
    const auto bytes = fileBytes(path);
    ConfigBytes record{};
    EXPECT_EQ(bytes.size(), record.size()) << path;
    // The smaller of both sizes bounds the copy: a file of the wrong length fails the check above
    // but is never read past its end, and missing bytes stay zero.
    std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
    return record;
}

// Reads the file directly instead of through openConfig, so looking at a file does not change
// which one is current.
ConfigRecord recordOf(const std::string& path) {
    return decodeConfig(bytesOf(path));
}

// A record in which every field differs from the defaults and from its
// neighbours, so that a field at a wrong offset shows.
ConfigRecord distinctRecord() {
    ConfigRecord r;
    r.fontCharset = 0xA1;
    r.fontName = "Liberation Serif";
    // Its four bytes differ, so a wrong byte order shows: the file must hold 56 34 12 00.
    r.fontColor = 0x00123456;
    r.fontSize = 11;
    r.fontPitch = 2;
    r.fontStyle = 0x05;
    r.rows = 21;
    r.days = 5;
    r.unitsPerLabel = 4;
    // The fifteen flags from here to review are expected as single bytes at offsets 80 to 94; a
    // shift by one byte breaks their pattern.
    r.clearAfter = true;
    r.clearOnNew = false;
    r.remember = true;
    r.search = false;
    r.autoRefresh = true;
    r.alternate = false;
    r.info = true;
    r.printDays = false;
    r.week = true;
    r.vertical = true;
    r.filter = false;
    r.signedScheduled = true;
    r.highlightUnsigned = false;
    r.invoice = true;
    r.review = false;
    r.copies = 3;
    r.newCodeColor = 0x0080FF00;
    r.telephoneLength = 10;
    r.postcodeMode = "ccccaa";
    r.documentsPath = "/srv/practice/documents";
    r.templatesPath = "/srv/practice/templates";
    // Tests below use this 42 to tell the id stored in a file from the id of the schedule that was
    // opened.
    r.scheduleId = 42;
    r.cancelled = true;
    r.repurchase = false;
    return r;
}

// Gives each test an empty home folder of its own and resets config and generalSettings, which are
// globals and would otherwise carry values from one test into the next.
class ConfigFileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // Must come before a test asks for a path, because the configuration files are looked up
        // in this folder.
        setenv("VELKORA_HOME", home.path().toLocal8Bit().constData(), 1);
        config = ConfigRecord{};
        generalSettings = GeneralSettings{};
    }
    void TearDown() override {
        closeConfig();
        unsetenv("VELKORA_HOME");
    }

    std::string homePath() const { return home.path().toStdString(); }

    QTemporaryDir home;
};

TEST_F(ConfigFileTest, EveryFieldIsSavedAtItsOffset) {
    ASSERT_TRUE(writeConfigFile(globalConfigPath(), defaultConfig()));
    openConfig("");
    // Fill the current record as the settings window would, then save.
    const ConfigRecord wanted = distinctRecord();
    config = wanted;
    // The general fields live in generalSettings as well as in config, so both get the wanted
    // values before the save.
    generalSettings = generalOf(wanted);
    saveConfig();

    const auto b = fileBytes(globalConfigPath());
    // An ASSERT, since the checks below index up to byte 699 and must not run on a shorter vector.
    ASSERT_EQ(b.size(), 700u);
    auto int32At = [&](std::size_t at) {
        // Puts the value together from its lowest byte up: 00 FF 80 00 gives 0x0080FF00. The top
        // byte is made unsigned first because, promoted to int, a value from 0x80 on would be
        // shifted into the sign bit.
        return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                         static_cast<std::uint32_t>(b[at + 3]) << 24);
    };
    auto textAt = [&](std::size_t at) {
        // Stops at the first zero byte, so it shows the text but not where its field ends; the
        // zero checks at the end of the test cover that.
        return std::string(reinterpret_cast<const char*>(&b[at]));
    };

    struct IntField {
        std::size_t offset;
        std::int32_t value;
    };
    for (const IntField& f : {IntField{52, 0x00123456}, IntField{56, 11}, IntField{60, 2},
                              IntField{68, 21}, IntField{72, 5}, IntField{76, 4}, IntField{96, 3},
                              IntField{100, 0x0080FF00}, IntField{104, 10}, IntField{692, 42}})
        EXPECT_EQ(int32At(f.offset), f.value) << "offset " << f.offset;

    struct ByteField {
        std::size_t offset;
        unsigned char value;
    };
    // The padding bytes follow from alignment: 65 to 67 lead from the style byte at 64 to the
    // number at 68, 95 leads to the number at 96, and 698 and 699 round the record up to 700.
    for (const ByteField& f :
         {ByteField{0, 0xA1}, ByteField{64, 0x05}, ByteField{80, 1}, ByteField{81, 0},
          ByteField{82, 1}, ByteField{83, 0}, ByteField{84, 1}, ByteField{85, 0}, ByteField{86, 1},
          ByteField{87, 0}, ByteField{88, 1}, ByteField{89, 1}, ByteField{90, 0}, ByteField{91, 1},
          ByteField{92, 0}, ByteField{93, 1}, ByteField{94, 0}, ByteField{696, 1},
          ByteField{697, 0},
          // padding
          ByteField{65, 0}, ByteField{66, 0}, ByteField{67, 0}, ByteField{95, 0}, ByteField{698, 0},
          ByteField{699, 0}})
        EXPECT_EQ(b[f.offset], f.value) << "offset " << f.offset;

    // The text fields span 1 to 51, 108 to 171, 172 to 431 and 432 to 691, which makes 51, 64, 260
    // and 260 bytes, each with its closing zero.
    EXPECT_EQ(textAt(1), "Liberation Serif");
    EXPECT_EQ(textAt(108), "ccccaa");
    EXPECT_EQ(textAt(172), "/srv/practice/documents");
    EXPECT_EQ(textAt(432), "/srv/practice/templates");
    // Each text ends inside its own field.
    EXPECT_EQ(b[51], 0);
    EXPECT_EQ(b[171], 0);
    EXPECT_EQ(b[431], 0);
    EXPECT_EQ(b[691], 0);
}

TEST_F(ConfigFileTest, RecordSurvivesEncodingAndTextsAreCutInsideTheirFields) {
    const ConfigRecord r = distinctRecord();
    EXPECT_EQ(decodeConfig(encodeConfig(r)), r);

    ConfigRecord longTexts = r;
    // The name may take 50 bytes. The two bytes of the accented letter would be the 50th and 51st,
    // so the cut has to step back to 49.
    longTexts.fontName = std::string(49, 'x') + "\xC3\xA9" + "yyy"; // é across the limit
    longTexts.documentsPath = "/" + std::string(300, 'd');
    const ConfigRecord back = decodeConfig(encodeConfig(longTexts));
    EXPECT_EQ(back.fontName, std::string(49, 'x')); // never half a character
    // The path of 301 bytes is cut to 259, which leaves the last of the field's 260 bytes for the
    // closing zero.
    EXPECT_EQ(back.documentsPath.size(), 259u);
    EXPECT_EQ(back.rows, r.rows); // neighbours untouched
}

TEST_F(ConfigFileTest, MissingGlobalFileIsCreatedFromTheDefaults) {
    ASSERT_FALSE(fs::exists(globalConfigPath()));
    openConfig("");
    ASSERT_TRUE(fs::exists(globalConfigPath()));
    EXPECT_EQ(fs::file_size(globalConfigPath()), 700u);
    EXPECT_EQ(currentConfigPath(), globalConfigPath());
    // Zero is a value that the record check replaces in these three fields, so the defaults have
    // to lie above it.
    EXPECT_GT(config.rows, 0);
    EXPECT_GT(config.days, 0);
    EXPECT_GT(config.unitsPerLabel, 0);
    EXPECT_FALSE(config.fontName.empty());
}

TEST_F(ConfigFileTest, FirstOpeningOfAScheduleCopiesTheGlobalFileByteForByte) {
    ConfigRecord global = distinctRecord();
    // The file says off while generalSettings is switched on below, so the value of
    // config.remember at the end shows which of the two wins.
    global.remember = false;
    ASSERT_TRUE(writeConfigFile(globalConfigPath(), global));
    openConfig("");
    // An unsaved change of a general setting, as a click in the settings makes it.
    generalSettings.remember = true;

    const std::string schedulePath = scheduleConfigPath("7");
    EXPECT_EQ(schedulePath, (fs::path(homePath()) / "velkora.7").string());
    ASSERT_FALSE(fs::exists(schedulePath));
    openConfig("7");

    // The copy still holds remember off and schedule 42, although config already reads on and 7:
    // opening changes the record in memory, not the new file.
    EXPECT_EQ(fileBytes(schedulePath), fileBytes(globalConfigPath()));
    EXPECT_EQ(currentConfigPath(), schedulePath);
    EXPECT_EQ(config.scheduleId, 7);
    EXPECT_TRUE(config.remember); // the general settings replace the file's
    EXPECT_EQ(config.rows, global.rows);
    EXPECT_EQ(recordOf(schedulePath).scheduleId, 42); // in the file only at the next save
}

TEST_F(ConfigFileTest, SavingOnAScheduleWritesOnlyGeneralFieldsIntoTheGlobalFile) {
    const ConfigRecord global = distinctRecord();
    ASSERT_TRUE(writeConfigFile(globalConfigPath(), global));
    openConfig("");
    // The schedule is opened on top of the global file, so this save has two files to write: the
    // schedule's with all of config, the global one with the general fields only.
    openConfig("7");

    config.rows = 33;              // a schedule setting
    config.alternate = true;       // another one
    generalSettings.search = true; // a general setting, clicked
    config.search = true;
    generalSettings.scheduleId = config.scheduleId; // "make current schedule default"
    saveConfig();

    const ConfigRecord schedule = recordOf(scheduleConfigPath("7"));
    EXPECT_EQ(schedule.rows, 33);
    EXPECT_TRUE(schedule.alternate);
    EXPECT_TRUE(schedule.search);
    EXPECT_EQ(schedule.scheduleId, 7);

    const ConfigRecord after = recordOf(globalConfigPath());
    // Starts from the file as it was: rows 21 and alternate off must survive although config now
    // has 33 and on. Only search and scheduleId were changed in generalSettings.
    ConfigRecord expected = global;
    expected.search = true;
    expected.scheduleId = 7;
    EXPECT_EQ(after, expected); // rows and alternate keep their old values

    // Writing the global file as well must not make it the current one.
    EXPECT_EQ(currentConfigPath(), scheduleConfigPath("7"));
    EXPECT_EQ(config.rows, 33);
    EXPECT_EQ(config.scheduleId, 7);
    EXPECT_EQ(generalSettings.scheduleId, 7);
}

TEST_F(ConfigFileTest, SavingTheGlobalFileKeepsItCurrent) {
    ASSERT_TRUE(writeConfigFile(globalConfigPath(), distinctRecord()));
    // A schedule file of the default schedule must not take over after a save.
    ASSERT_TRUE(writeConfigFile(scheduleConfigPath("42"), defaultConfig()));
    // The global record names schedule 42 and a file for 42 exists, so a save that reopened by the
    // stored id would end up on that file and fail the path check.
    openConfig("");
    config.rows = 12;
    saveConfig();
    EXPECT_EQ(currentConfigPath(), globalConfigPath());
    EXPECT_EQ(config.rows, 12);
    EXPECT_EQ(recordOf(globalConfigPath()).rows, 12);
}

TEST_F(ConfigFileTest, EmptyFoldersResolveBesideTheProgramAndStayEmptyInTheGlobalFile) {
    ConfigRecord global = distinctRecord();
    global.documentsPath.clear();
    global.templatesPath.clear();
    ASSERT_TRUE(writeConfigFile(globalConfigPath(), global));
    openConfig("");
    EXPECT_EQ(config.documentsPath, homePath() + "/documents");
    EXPECT_EQ(config.templatesPath, homePath() + "/templates");
    // The resolved folder goes into config only. If it reached generalSettings too, the save below
    // would write it into the global file and the empty setting would be lost.
    EXPECT_TRUE(generalSettings.documentsPath.empty());

    openConfig("3");
    EXPECT_EQ(config.documentsPath, homePath() + "/documents");
    saveConfig();
    EXPECT_TRUE(recordOf(globalConfigPath()).documentsPath.empty());
    EXPECT_TRUE(recordOf(globalConfigPath()).templatesPath.empty());
}

TEST_F(ConfigFileTest, ShortFileIsInvalid) {
    // One byte less than a full record, the closest a file can come to the right size and still be
    // too short.
    std::ofstream(globalConfigPath(), std::ios::binary) << std::string(699, '\0');
    try {
        openConfig("");
        // FAIL returns from the test and throws nothing here, so it does not end up in the handler
        // below.
        FAIL() << "no exception";
    } catch (const ProgException& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid file " + globalConfigPath());
    }
    EXPECT_EQ(currentConfigPath(), globalConfigPath()); // the file stays current
}

TEST_F(ConfigFileTest, AScheduleIdThatIsNoNumberNamesNoFile) {
    openConfig("");
    // The second id begins with a digit, so a conversion that stops at the first other character
    // would accept it as 7; the whole text has to be a number.
    for (const std::string id : {"../../etc/x", "7/../8", "-1", "abc"}) {
        try {
            openConfig(id);
            FAIL() << id;
        } catch (const ProgException& e) {
            // A search backwards that may only start at position 0 finds the prefix at the very
            // beginning or not at all.
            EXPECT_EQ(std::string(e.what()).rfind("Error opening ", 0), 0u) << e.what();
        }
    }
    // A refused id leaves the earlier file current, unlike the short file above, which becomes
    // current although reading it fails.
    EXPECT_EQ(currentConfigPath(), globalConfigPath());
    // The one entry is the global file made by the first opening; refused ids must create nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(homePath()), fs::directory_iterator()), 1);
}

TEST_F(ConfigFileTest, SettingsThatCannotBeWrittenAreReported) {
    ASSERT_TRUE(writeConfigFile(globalConfigPath(), distinctRecord()));
    openConfig("");
    openConfig("5");
    // The global file is replaced by something that cannot be opened as a file.
    fs::remove(globalConfigPath());
    // A directory cannot be opened for writing even by a user with full rights, so the failure
    // does not depend on who runs the test.
    fs::create_directory(globalConfigPath());
    config.rows = 9;
    try {
        saveConfig();
        FAIL() << "no exception";
    } catch (const UserException& e) {
        EXPECT_EQ(std::string(e.what()), "Error writing " + globalConfigPath());
    }
    // What could be written was written, and the schedule stays current.
    EXPECT_EQ(recordOf(scheduleConfigPath("5")).rows, 9);
    EXPECT_EQ(currentConfigPath(), scheduleConfigPath("5"));
}

TEST(ConfigEditRules, NumberEdits) {
    struct Case {
        const char* text;
        std::int32_t old, min, max, expected;
    };
    // A number out of range is not moved to the nearest limit: 17 with a maximum of 16 gives the
    // old 5, not 16.
    const Case cases[] = {
        {"0", 10, 1, 99, 10}, // rows 0: the old value stays
        {"17", 5, 0, 16, 5},  // telephone length 17: the old value stays
        {"16", 5, 0, 16, 16}, //
        {"0", 5, 0, 16, 0},   // copies and telephone length may be 0
        {"", 3, 0, 99, 3},    // empty: the old value is shown again
        {"x1", 3, 0, 99, 3},  // unparsable
        {"07", 3, 1, 99, 7},  // canonical form
        {"-1", 3, 0, 99, 3},  // below the rule
        {"12", 3, 1, 99, 12}, //
    };
    for (const Case& c : cases)
        EXPECT_EQ(numberEditValue(c.text, c.old, c.min, c.max), c.expected) << c.text;
}

TEST(ConfigEditRules, PostcodeIsTrimmedLowerCaseAndAtMostTwelveCharacters) {
    EXPECT_EQ(postcodeEditValue("  CCccAA  "), "ccccaa");
    // Sixteen letters go in and the first twelve remain.
    EXPECT_EQ(postcodeEditValue("abcdefghijklmnop"), "abcdefghijkl");
    EXPECT_EQ(postcodeEditValue("   "), "");
    // The limit counts characters, not bytes: two of the three letters remain, which are four of
    // six bytes.
    EXPECT_EQ(cutUtf8Chars("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9");
}

// ---------------------------------------------------------------- damaged files

// Raw bytes put into a record image at an offset.
struct Patch {
    std::size_t offset;
    std::string bytes;
};

// Lowest byte first, as the record stores its numbers: 100 becomes 64 00 00 00 and -1 becomes four
// times FF.
std::string int32Bytes(std::int32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
    return out;
}

// Takes the image by value, so the caller's stays as it was. A patch has to end within the record;
// the longest here are 260 bytes and just fill a path field.
ConfigBytes patched(ConfigBytes bytes, const Patch& patch) {
    std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + patch.offset);
    return bytes;
}

// A field by name, copied from one record into another.
using FieldCopy = void (*)(ConfigRecord& to, const ConfigRecord& from);
// Makes a pair of the field's name as text and a function that copies this field. The lambda
// captures nothing, which is what lets it convert to the plain pointer FieldCopy.
#define FIELD(name)                                                                                \
    {                                                                                              \
#name, [](ConfigRecord & to, const ConfigRecord& from) { to.name = from.name; }            \
    }
const std::pair<std::string, FieldCopy> fieldCopies[] = {
    FIELD(fontName),      FIELD(fontColor),       FIELD(fontSize),
    FIELD(fontPitch),     FIELD(fontStyle),       FIELD(rows),
    FIELD(days),          FIELD(unitsPerLabel),   FIELD(remember),
    FIELD(cancelled),     FIELD(copies),          FIELD(newCodeColor),
    FIELD(scheduleId),    FIELD(telephoneLength), FIELD(postcodeMode),
    FIELD(documentsPath), FIELD(templatesPath),
};
#undef FIELD

FieldCopy copyOf(const std::string& field) {
    for (const auto& [name, copy] : fieldCopies)
        if (name == field)
            return copy;
    // A misspelt name in the case table fails the test, and the function returned below does
    // nothing, so the caller can still call the result.
    ADD_FAILURE() << "no field " << field;
    return [](ConfigRecord&, const ConfigRecord&) {};
}

struct BadField {
    const char* field; // the one field that falls back to its default
    Patch patch;
};

TEST(ConfigRecordCheck, AFieldTheSettingsWindowCannotGiveFallsBackToItsDefault) {
    namespace L = ConfigLayout;
    using namespace std::string_literals;
    // Texts with a zero byte need the s suffix, since a plain literal would end before it. "CA\0"s
    // puts three bytes over the stored "ccccaa", and the field then reads "CA"; without the zero
    // it would read "CAccaa". Several numbers lie just outside their range, such as rows 0 and 100
    // for 1 to 99.
    const BadField cases[] = {
        {"rows", {L::rows, int32Bytes(0)}},
        {"rows", {L::rows, int32Bytes(-1)}},
        {"rows", {L::rows, int32Bytes(100)}},
        {"days", {L::days, int32Bytes(60000000)}},
        {"days", {L::days, int32Bytes(0)}},
        {"unitsPerLabel", {L::unitsPerLabel, int32Bytes(0)}},
        {"unitsPerLabel", {L::unitsPerLabel, int32Bytes(INT32_MIN)}},
        {"copies", {L::copies, int32Bytes(-1)}},
        {"copies", {L::copies, int32Bytes(100)}},
        {"telephoneLength", {L::telephoneLength, int32Bytes(17)}},
        {"telephoneLength", {L::telephoneLength, int32Bytes(-1)}},
        {"fontSize", {L::fontSize, int32Bytes(0)}},
        {"fontSize", {L::fontSize, int32Bytes(1778773323)}},
        {"fontPitch", {L::fontPitch, int32Bytes(3)}},
        {"fontColor", {L::fontColor, int32Bytes(0x01000000)}},
        {"fontColor", {L::fontColor, int32Bytes(-1)}},
        {"newCodeColor", {L::newCodeColor, int32Bytes(-5)}},
        {"scheduleId", {L::scheduleId, int32Bytes(-7)}},
        {"fontStyle", {L::fontStyle, "\x10"}},
        {"remember", {L::remember, "\x02"}},
        {"cancelled", {L::cancelled, "\xFF"}},
        {"fontName", {L::fontName, std::string(51, 'f')}}, // no NUL in the field
        {"fontName", {L::fontName, "\0"s}},
        {"fontName", {L::fontName, "Bad\xC3(\0"s}},
        {"fontName", {L::fontName, "Tab\tFont\0"s}},
        {"postcodeMode", {L::postcodeMode, std::string(64, 'c')}},
        {"postcodeMode", {L::postcodeMode, "CA\0"s}},
        {"postcodeMode", {L::postcodeMode, " ca\0"s}},
        {"postcodeMode", {L::postcodeMode, "cccccccccccca\0"s}},
        {"documentsPath", {L::documentsPath, std::string(260, 'd')}},
        {"documentsPath", {L::documentsPath, "relative/docs\0"s}},
        {"documentsPath", {L::documentsPath, "/srv/\x01x\0"s}},
        {"templatesPath", {L::templatesPath, "/srv/\xFF\xFE\0"s}},
    };
    const ConfigRecord good = distinctRecord();
    const ConfigRecord defaults = defaultConfig();
    for (const BadField& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " at " + std::to_string(c.patch.offset));
        std::vector<std::string> replaced;
        const ConfigRecord checked =
            decodeCheckedConfig(patched(encodeConfig(good), c.patch), &replaced);
        // Comparing the whole list shows that this field was replaced, that it was named once, and
        // that no neighbour was touched.
        EXPECT_EQ(replaced, std::vector<std::string>{c.field});
        ConfigRecord expected = good;
        // The expected record is the good one with this single field taken from the defaults.
        copyOf(c.field)(expected, defaults);
        EXPECT_EQ(checked, expected);
    }
}

TEST(ConfigRecordCheck, EveryValueTheSettingsWindowCanGiveIsKept) {
    ConfigRecord edges = distinctRecord();
    edges.fontCharset = 0xFF;
    // Fifty bytes and the closing zero fill the field's 51 exactly.
    edges.fontName = std::string(50, 'n');
    edges.fontColor = 0xFFFFFF;
    edges.fontSize = 512;
    edges.fontStyle = 0x0F;
    edges.rows = 99;
    edges.days = 1;
    edges.unitsPerLabel = 99;
    edges.copies = 0;
    edges.newCodeColor = 0;
    edges.telephoneLength = 16;
    // Thirteen bytes but twelve characters, so a check that counted bytes would wrongly replace
    // it.
    edges.postcodeMode = "\xC3\xA9" + std::string(11, 'c'); // twelve characters
    edges.documentsPath = "";
    // A path of 259 bytes, the longest that leaves room for the closing zero in 260.
    edges.templatesPath = "/" + std::string(258, 't');
    edges.scheduleId = 0;
    for (const ConfigRecord& record : {distinctRecord(), defaultConfig(), edges}) {
        std::vector<std::string> replaced;
        EXPECT_EQ(decodeCheckedConfig(encodeConfig(record), &replaced), record);
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(replaced.empty()) << replaced.front();
    }
}

// Random 700-byte files open with settings the window could have given, and
// the log names each file whose fields fell back.
TEST_F(ConfigFileTest, DamagedFilesOpenWithDefaultsForTheirBrokenFields) {
    openLog("Velkora v4.05 settings test");
    // The seed is fixed and the standard defines this generator's sequence, so each run gets the
    // same bytes and a failing round can be repeated.
    std::mt19937 random(20240607);
    auto writeRandomFile = [&](const std::string& path) {
        // Exactly a full record, because a shorter file would be refused as a whole before its
        // fields are looked at.
        std::string bytes(ConfigLayout::size, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random() & 0xFF);
        std::ofstream(path, std::ios::binary) << bytes;
    };
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        writeRandomFile(globalConfigPath());
        writeRandomFile(scheduleConfigPath("4"));
        for (const std::string id : {"", "4"}) {
            ASSERT_NO_THROW(openConfig(id));
            std::vector<std::string> replaced;
            // Checks the opened settings a second time: if nothing is replaced now, each checked
            // field already holds a value the settings window could give.
            decodeCheckedConfig(encodeConfig(config), &replaced);
            EXPECT_TRUE(replaced.empty()) << replaced.front();
            EXPECT_GE(config.scheduleId, 0);
            if (!id.empty()) {
                // The id comes from the schedule that was opened, not from the random bytes in its
                // file.
                EXPECT_EQ(config.scheduleId, 4);
            }
            const std::string path = id.empty() ? globalConfigPath() : scheduleConfigPath(id);
            EXPECT_NE(readFile(Exceptions::logPath()).find("| Invalid file " + path + " (default"),
                      std::string::npos);
        }
    }
    // The fixture's TearDown closes only the configuration, so the log opened by this test is
    // closed here.
    Exceptions::closeReporting();
}

} // namespace
