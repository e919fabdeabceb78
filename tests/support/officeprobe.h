#pragma once
// Looks into an office the program runs, through a connection of the test's
// own: reads back what a macro did to the open document, and opens a
// document with its own macros allowed, to prove that a test document
// really carries a macro that would run.

#include <memory>
#include <string>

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

private:
    struct Private;
    std::unique_ptr<Private> d;
};
