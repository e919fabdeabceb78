#pragma once
// The word processor as the program drives it: one private headless office
// started on first need with the program's own profile and pipe, the
// program's macro library linked read-only into that profile, documents
// opened read-only with their own macros switched off, the program's macros
// called by name with up to 16 texts, the office ended on quit. The object
// owns the office process and the connection: when it goes, so does the
// office. Office failures arrive as OleException.

#include "platform/office/officeprofile.h"

#include <QProcess>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UnoSession;

class WordProcessor {
public:
    // The name of the program's Basic library and of its one module.
    static constexpr const char* libraryName = "Velkora";
    static constexpr const char* moduleName = "Macros";

    // The program was built with the office's automation interface and
    // the office is installed.
    static bool available();

    // Starts the office on the first free slot of role below homeFolder
    // ("" = the program's home folder) and connects. An office that a
    // previous program left running on that slot is ended first.
    explicit WordProcessor(const std::string& role = "automation",
                           const std::string& homeFolder = {});
    ~WordProcessor();
    WordProcessor(const WordProcessor&) = delete;
    WordProcessor& operator=(const WordProcessor&) = delete;

    // The automation calls the program makes, named as the word processor's
    // object model names them: {"Documents", "Open"} with the file,
    // {"ActiveDocument", "Close"}, {"Application", "Quit"} and
    // {"ActiveDocument", <macro>} with the macro's texts. The Boolean the
    // call returned, if any. Any other name fails with "Unknown name.".
    std::optional<bool> call(const std::vector<std::string>& path,
                             const std::vector<std::string>& arguments);

    void openDocument(const std::string& file);
    // Runs the program's macro name on the open document.
    std::optional<bool> runMacro(const std::string& name,
                                 const std::vector<std::string>& arguments);
    void closeDocument();
    // Ends the office and waits until its processes are gone.
    void quit();

    bool running() const;
    const OfficeProfile& profile() const { return profile_; }
    // The office's process (the session leader of its processes), 0 after quit.
    qint64 processId() const;

    // The URL that runs the program's macro name when the office starts
    // with it on its command line; "" for anything but a plain name.
    static std::string startMacroUrl(const std::string& name);

    // Makes profile ready for editing in a window of its own: the program's
    // macro library linked and the start-up tips switched off. Done once
    // per profile folder, through a short headless run.
    static void prepareEditProfile(const OfficeProfile& profile);

    // Writes the program's macro library into folder/<libraryName>; returns
    // that folder.
    static std::string writeMacroLibrary(const std::string& folder);

    // The office processes listening on pipeName (the office and its
    // launcher).
    static std::vector<qint64> officeProcesses(const std::string& pipeName);

private:
    struct Instance;
    UnoSession& session();

    OfficeProfile profile_;
    std::unique_ptr<Instance> instance_;
};
