#pragma once
// Reads back what the office saved into a document: the file is opened in
// an automation office of the test's own, as the program opens documents
// for its macros.

#include "platform/office/wordprocessor.h"
#include "support/officeprobe.h"

#include <string>

// The saved document's user-defined property name; "" when it has none.
inline std::string savedDocumentProperty(const std::string& file, const std::string& name) {
    WordProcessor office;
    office.openDocument(file);
    const std::string value = OfficeProbe(office.profile().pipeName()).documentProperty(file, name);
    office.closeDocument();
    return value;
}
