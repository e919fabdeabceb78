#pragma once
// The word processor as the program drives it: one private headless office
// started on first need with the program's own profile and pipe, the
// program's macro library (as the installation ships it) linked read-only
// into that profile, documents opened read-only with their own macros
// switched off, the program's macros called by name with up to 16 texts,
// the office ended on quit. The object owns the office process and the
// connection: when it goes, so does the office.
//
// Every call has a limit. The window thread waits for it with the windows
// painted; a call that overruns ends the office (its whole process group)
// and fails. So does a call whose connection the office dropped: the office
// is ended and the object no longer runs; the next object starts a fresh
// one. Office failures arrive as OleException.

#include "platform/office/officeprofile.h"

#include <QtGlobal>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ContainedPath;

// How long the program waits for the office, program-wide.
struct OfficeLimits {
    std::chrono::milliseconds start{std::chrono::seconds(60)}; // started and answering
    std::chrono::milliseconds load{std::chrono::seconds(30)};  // a document opened
    std::chrono::milliseconds macro{std::chrono::seconds(30)}; // a macro run
    std::chrono::milliseconds close{std::chrono::seconds(10)}; // a document closed
    // Asked to end, the office has this long before it is ended by force.
    std::chrono::milliseconds quit{std::chrono::seconds(3)};
};

class WordProcessor {
public:
    // The name of the program's Basic library and of its one module.
    static constexpr const char* libraryName = "Velkora";
    static constexpr const char* moduleName = "Macros";

    // The program was built with the office's automation interface and
    // the office is installed.
    static bool available();

    static OfficeLimits& limits();

    // The office's start program.
    static std::string program();

    // Starts the office on the first free slot of role (base: see
    // OfficeProfile) and connects. An office that a previous program left
    // running on that slot is ended first.
    explicit WordProcessor(const std::string& role = "automation", const std::string& base = {});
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
    // Asks the office to end and ends it by force when it does not within
    // its limit (at once when it is stopped); returns when it is gone.
    void quit();

    bool running() const;
    const OfficeProfile& profile() const { return profile_; }
    // The office's process (the leader of its process group), 0 when it is
    // not running.
    qint64 processId() const;

    // The URL that runs the program's macro name when the office starts
    // with it on its command line; "" for anything but a plain name.
    static std::string startMacroUrl(const std::string& name);

    // The arguments every office of the program gets for profile: the
    // profile itself and the settings the program pins (document macros
    // never run, whatever the profile says). An office that endsWithItsDocument
    // shows no start centre: closing its last document window ends it.
    static std::vector<std::string> profileArguments(const OfficeProfile& profile,
                                                     bool endsWithItsDocument = false);

    // Makes profile ready for editing in a window of its own: the program's
    // macro library linked and the start-up tips switched off. Done through
    // a short headless run, again whenever the shipped library changed.
    static void prepareEditProfile(const OfficeProfile& profile);

    // Ends every office (automation or edit) of a slot below base that no
    // running program holds: what killed programs left behind.
    static void endOrphans(const std::string& base = {});

    // Removes the lock file an office of profile left beside document when
    // it was ended rather than closed. Only a lock this machine's office of
    // profile wrote, and only once no office of profile runs: a lock of any
    // other office, here or on another workstation, stays.
    static void removeLeftLock(const OfficeProfile& profile, const ContainedPath& document);

    // The office processes listening on pipeName (the office and its
    // launcher).
    static std::vector<qint64> officeProcesses(const std::string& pipeName);

private:
    struct Instance;
    template <class Result, class Call>
    Result limited(const std::string& what, std::chrono::milliseconds limit, Call call);
    // Ends the office at once; the object no longer runs.
    void end();

    OfficeProfile profile_;
    std::unique_ptr<Instance> instance_;
};
