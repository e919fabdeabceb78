#pragma once
// Looks into an office the program runs, through a connection of the test's
// own: reads back what a macro did to the open document, or to a document
// the program has closed meanwhile (documents are opened read-only, so what
// a macro wrote is seen only before they close), and opens a document with
// its own macros allowed, to prove that a test document really carries a
// macro that would run.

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
