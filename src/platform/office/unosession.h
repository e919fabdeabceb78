#pragma once
// One connection to a running office over its named pipe, and the few
// things the program does there: link its macro library, change a setting,
// open a document read-only with its own macros switched off, run a macro of
// the program's library on it, close it, and end the office. Office failures
// arrive as OleException. Built without the office's SDK, the session
// reports the word processor as not available.

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UnoSession {
public:
    // The program was built with the office's automation interface.
    static bool available();

    // Connects to the office listening on pipeName; null when nobody listens
    // there (yet).
    static std::unique_ptr<UnoSession> connect(const std::string& pipeName);
    // Releases the document and the connection (the office keeps running).
    ~UnoSession();
    UnoSession(const UnoSession&) = delete;
    UnoSession& operator=(const UnoSession&) = delete;

    // Links the Basic library at libraryUrl (the folder's URL) read-only into
    // the office's profile under name, unless a library of that name exists.
    void linkLibrary(const std::string& name, const std::string& libraryUrl);
    // Sets a Boolean setting ("/org.openoffice.Office.Common/Misc",
    // "ShowTipOfTheDay") in the office's profile.
    void setSetting(const std::string& node, const std::string& property, bool value);

    // Opens the file read-only; macros inside the document never run.
    // A document opened before is closed first.
    void openDocument(const std::string& fileUrl);
    bool hasDocument() const;
    // Runs the Basic function scriptUri ("vnd.sun.star.script:...") with
    // the texts as arguments; the Boolean it returned, if it returned one.
    std::optional<bool> invoke(const std::string& scriptUri,
                               const std::vector<std::string>& arguments);
    // Closes the open document without saving.
    void closeDocument();
    // Asks the office to end; the connection is released afterwards.
    void terminate();

private:
    struct Private;
    explicit UnoSession(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};
