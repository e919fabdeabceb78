#pragma once
// Looks into an office the program runs, through a connection of the test's
// own: reads back what a macro did to the open document, or to a document
// the program has closed meanwhile, opens a document with its own macros
// allowed, to prove that a test document really carries a macro that would
// run, and plays a user who lowers the office's macro security.

#include <map>
#include <memory>
#include <string>
#include <vector>

class OfficeProbe {
public:
    // Connects to the office listening on pipeName.
    explicit OfficeProbe(const std::string& pipeName);
    ~OfficeProbe();
    OfficeProbe(const OfficeProbe&) = delete;
    OfficeProbe& operator=(const OfficeProbe&) = delete;

    bool connected() const;
    // The text of the open document loaded from file, and one of its
    // user-defined properties; "" when there is no such document or property.
    std::string documentText(const std::string& file) const;
    std::string documentProperty(const std::string& file, const std::string& name) const;
    // How many documents the office has open.
    int openDocuments() const;
    // Opens file letting its own macros run without a question, then closes it.
    void openWithDocumentMacros(const std::string& file);
    // Opens file letting its own macros run as the office's settings say,
    // then closes it.
    void openAsTheSettingsSay(const std::string& file);
    // Sets the macro security level (0 low ... 3 very high) as a user would
    // in the office's options; the level in force afterwards.
    int setMacroSecurityLevel(int level);

    // What a document held just before the office closed it.
    struct Closed {
        std::string text;
        std::map<std::string, std::string> properties; // the user-defined ones
    };
    // From now on, every document the office closes is recorded (for as long
    // as the probe lives).
    void watchClosing();
    // What was recorded for file, in the order the office closed it.
    std::vector<Closed> closed(const std::string& file) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
