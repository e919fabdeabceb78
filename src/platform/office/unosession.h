#pragma once
// One connection to a running office over its named pipe, and the few
// things the program does there: link its macro library, change a setting,
// open a document read-only with its own macros switched off, run a macro of
// the program's library on it, close it, and end the office. Office failures
// arrive as OleException, a connection the office dropped as
// OfficeConnectionLost. Built without the office's SDK, the session reports
// the word processor as not available.
//
// A connection is only ever used by one thread at a time.

#include "platform/exceptions.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The office closed the connection or ended: nothing more can be done on it.
class OfficeConnectionLost : public OleException {
public:
    OfficeConnectionLost()
        : OleException("The connection to the word processor was lost: it ended or closed it") {}
};

class UnoSession {
public:
    // The program was built with the office's automation interface.
    static bool available();

    // Connects to the office listening on pipeName; null when nobody listens
    // there (yet). A connection the office drops while it is being set up is
    // closed again here and reported as OfficeConnectionLost: the caller
    // may simply connect again.
    static std::unique_ptr<UnoSession> connect(const std::string& pipeName);
    // Releases the document and the connection (the office keeps running).
    ~UnoSession();
    UnoSession(const UnoSession&) = delete;
    UnoSession& operator=(const UnoSession&) = delete;

    // Links the Basic library at libraryUrl (the folder's URL) read-only into
    // the office's profile under name; a library of that name linked from
    // elsewhere is linked anew.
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
