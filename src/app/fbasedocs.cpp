// The document and macro services of TFbase1: viewing and editing documents
// in their programs, running the program's macros on them in the word
// processor, and the path of a document below the documents folder. Every
// document path is walked below the documents folder first (ContainedPath);
// documents are never made read-only on disk: the office opens them
// read-only, so a program that is killed meanwhile leaves them as they were.

#include "app/afterfirstpaint.h"
#include "app/configfile.h"
#include "app/fbase.h"
#include "platform/delimitedtext.h"
#include "platform/messages.h"
#include "platform/programfiles.h"
#include "platform/shell.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <cctype>
#include <limits>

std::unique_ptr<WordProcessor> TFbase1::wordApp;

namespace {

constexpr std::size_t maxMacroArguments = 16;

bool endsWithNoCase(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// Word-processor files the macros are run on.
bool isMacroDocument(const std::string& file) {
    return endsWithNoCase(file, ".doc") || endsWithNoCase(file, ".odt");
}

std::vector<std::string> delimitedParts(const std::string& text, char delimiter) {
    return splitDelimited(text, delimiter, '\'', UnclosedQuote::toEnd)
        .value_or(std::vector<std::string>());
}

void bringToForeground(QWidget* window) {
    window->raise();
    window->activateWindow();
}

// The documents folder the file functions work in is the setting's, from
// the start of any program that has the window base's document services.
void useDocumentsFolderSetting() {
    setDocumentsFolderSource([] {
        return config.documentsPath.empty() ? ProgramFiles::dataFolder() + "/documents"
                                            : config.documentsPath;
    });
}
[[maybe_unused]] const bool documentsFolderInstalled = (useDocumentsFolderSetting(), true);

// The office ends with the application, while everything it relies on is
// still there.
void endWordProcessorWithApplication() {
    static bool registered = false;
    if (!registered && QCoreApplication::instance()) {
        qAddPostRoutine([] { TFbase1::wordApp.reset(); });
        registered = true;
    }
}

// The profile of the office instance that edits documents in a window.
const OfficeProfile& editProfile() {
    static const OfficeProfile profile("edit");
    return profile;
}

// The profile of the offices that view documents read-only: the program's
// own, with its macro security pinned like every office of the program.
const OfficeProfile& viewProfile() {
    static const OfficeProfile profile("view");
    return profile;
}

std::vector<std::string> viewArguments() {
    const OfficeProfile& profile = viewProfile();
    try {
        WordProcessor::prepareEditProfile(profile);
    } catch (const OleException& e) {
        trace("view profile not prepared: " + e.message());
    }
    return WordProcessor::profileArguments(profile);
}

// The command that edits path in its associated program; empty when the
// desktop has none. office tells whether that program is the word processor.
std::vector<std::string> editCommandFor(const std::string& path, const std::string& macro,
                                        bool& office) {
    const std::optional<Shell::Program> program = Shell::associatedProgram(path);
    office = program && program->office();
    if (!program)
        return {};
    if (!office)
        return program->command(path);
    const OfficeProfile& profile = editProfile();
    try {
        WordProcessor::prepareEditProfile(profile);
    } catch (const OleException& e) {
        // The document opens all the same, only without the program's macros.
        trace("edit profile not prepared: " + e.message());
    }
    return Shell::editCommand(*program, path, WordProcessor::profileArguments(profile, true),
                              WordProcessor::startMacroUrl(macro));
}

} // namespace

void TFbase1::startDocumentServices() {
    useDocumentsFolderSetting();
    // Looking through the machine's processes waits for the first painting.
    AfterFirstPaint::run([] { WordProcessor::endOrphans(); });
}

bool TFbase1::shellExecute(const std::string& path, std::int64_t& newSize, const std::string& macro,
                           bool edit, TDateTime stamp) {
    TRACE_METHOD("TFbase1", "shellExecute");
    bool modified = false;
    if (path.empty())
        return false;
    const ContainedPath document = containedPath(path, 43);
    const std::string file = document.fullPath();
    if (Shell::startsProgram(file))
        return false;
    FileInfo info;
    if (document.kind() == ContainedPath::Kind::folder)
        edit = false;
    else
        info = checkFileVersion(path, stamp);

    if (edit) {
        bool office = false;
        const std::vector<std::string> command = editCommandFor(file, macro, office);
        if (command.empty())
            fileError(43, path);
        QProcess program;
        program.setProgram(QString::fromStdString(command.front()));
        QStringList arguments;
        for (std::size_t i = 1; i < command.size(); ++i)
            arguments << QString::fromStdString(command[i]);
        program.setArguments(arguments);
        program.setStandardInputFile(QProcess::nullDevice());
        program.setStandardOutputFile(QProcess::nullDevice());
        program.setStandardErrorFile(QProcess::nullDevice());
        program.start();
        if (!program.waitForStarted(10000))
            fileError(43, path);
        showStatus(52);
        Shell::waitPainted(program);
        if (office)
            WordProcessor::removeLeftLock(editProfile(), document);
        hideStatus();
        bringToForeground(this);
        const FileInfo after = findFile(path);
        if (after.lastWrite != info.lastWrite || after.size != info.size) {
            modified = true;
            newSize = after.size;
        }
    } else if (!Shell::openForViewing(file, viewArguments)) {
        // The office views read-only (--view); the file itself is left as it is.
        fileError(43, path);
    }
    return modified;
}

bool TFbase1::macroExecute(const std::string& file, const std::string& macro,
                           const std::string& arguments, TDateTime stamp) {
    TRACE_METHOD("TFbase1", "macroExecute");
    bool result = false;
    if (file.empty() || !isMacroDocument(file))
        return false;
    const ContainedPath document = containedPath(file, 43);
    if (document.kind() == ContainedPath::Kind::folder)
        fileError(43, file, "It is a folder, not a file.");
    checkFileVersion(file, stamp);
    // The office opens the document read-only: the macro cannot save over it.
    try {
        showStatus(53);
        pumpPaintMessages();
        if (openDocument(quotedStr(document.fullPath()), true)) {
            result = doExecMacro("ActiveDocument." + macro, arguments);
            closeDocument();
        }
        hideStatus();
    } catch (...) {
        hideStatus();
        Exceptions::handleCurrentException(this);
        closeDocument();
        hideStatus();
    }
    return result;
}

bool TFbase1::doExecMacro(const std::string& path, const std::string& arguments) {
    TRACE_METHOD("TFbase1", "doExecMacro");
    std::vector<std::string> texts = delimitedParts(arguments, ',');
    if (texts.size() > maxMacroArguments)
        texts.clear();
    const std::vector<std::string> names = delimitedParts(path, '.');
    if (names.size() < 2)
        return true;
    if (!wordApp)
        throw OleException("The word processor is not running");
    try {
        return wordApp->call(names, texts).value_or(true);
    } catch (const OleException&) {
        // An office that overran its limit or lost its connection has been
        // ended: the next call starts a fresh one.
        if (wordApp && !wordApp->running())
            wordApp.reset();
        throw;
    }
}

bool TFbase1::openDocument(const std::string& quotedFile, bool retry) {
    if (!wordApp) {
        wordApp = std::make_unique<WordProcessor>();
        endWordProcessorWithApplication();
    }
    try {
        doExecMacro("Documents.Open", quotedFile);
        return true;
    } catch (...) {
        quitWordProcessor();
        if (retry)
            return openDocument(quotedFile, false);
        Exceptions::handleCurrentException(this);
        return false;
    }
}

void TFbase1::closeDocument() {
    if (!wordApp)
        return;
    try {
        doExecMacro("ActiveDocument.Close", "");
        bringToForeground(this);
    } catch (...) {
        Exceptions::handleCurrentException(this);
        quitWordProcessor();
    }
}

void TFbase1::quitWordProcessor() {
    if (!wordApp)
        return;
    showStatus(54);
    try {
        doExecMacro("Application.Quit", "");
    } catch (...) {
        // The office is ended below in any case.
    }
    bringToForeground(this);
    hideStatus();
    wordApp.reset();
}

std::string TFbase1::docFilePath(const std::string& relativePath) {
    return documentPath(relativePath);
}
