/*
 * Builds small OpenDocument text files from plain strings, so that tests need no stored sample
 * files. content() assembles the XML of the main part and passes each paragraph through xmlText();
 * the two write functions put that part into an OdfPackage and write it to the given path. The
 * macro variant also hands content() an event binding and adds the Basic library parts that the
 * binding refers to.
 */
#pragma once
// Small OpenDocument text files for the document and macro tests.

#include "platform/office/odfpackage.h"

#include <string>
#include <vector>

namespace TestDocuments {

// Escapes the characters that matter in element content, in one pass, so the ampersands it inserts
// are not escaped again: "a<b & c" becomes "a&lt;b &amp; c". Quotes stay as they are, which makes
// the result unfit for attribute values. UTF-8 text passes through whole, since no byte of a
// multi-byte character equals one of the three.
inline std::string xmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// Paragraphs are plain text and get escaped here, but scripts goes in verbatim ahead of the body.
// It must therefore be well-formed XML already and use only the prefixes declared on the root
// element; script, xlink and dom are declared for its sake. Without paragraphs the text body is
// simply empty.
inline std::string content(const std::vector<std::string>& paragraphs,
                           const std::string& scripts = {}) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<office:document-content "
                      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                      "xmlns:script=\"urn:oasis:names:tc:opendocument:xmlns:script:1.0\" "
                      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                      "xmlns:dom=\"http://www.w3.org/2001/xml-events\" "
                      "xmlns:ooo=\"http://openoffice.org/2004/office\" "
                      "office:version=\"1.2\">\n" +
                      scripts + "<office:body><office:text>\n";
    for (const std::string& paragraph : paragraphs)
        xml += "<text:p>" + xmlText(paragraph) + "</text:p>\n";
    return xml + "</office:text></office:body></office:document-content>\n";
}

// A text document of the given paragraphs.
inline bool writeTextDocument(const std::string& path, const std::vector<std::string>& paragraphs) {
    OdfPackage package;
    package.add("content.xml", content(paragraphs));
    return package.write(path);
}

// A text document with a Basic macro of its own, bound to the document's
// opening, that writes "ran" into markerFile.
inline bool writeDocumentWithOpenMacro(const std::string& path, const std::string& markerFile,
                                       const std::vector<std::string>& paragraphs) {
    // Shared by the three Basic parts; content() writes its own XML declaration.
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The names in the parts have to agree: the binding's Standard.Module1.Evil needs the library
    // Standard in script-lc.xml, the element Module1 in script-lb.xml and Sub Evil in Module1.xml.
    // Rename one and the others, folder and file names included, must follow. markerFile ends up
    // inside a Basic string literal, where xmlText() covers the XML level only, so the path must
    // not contain a double quote.
    OdfPackage package;
    package.add("content.xml",
                content(paragraphs,
                        "<office:scripts><office:event-listeners>"
                        "<script:event-listener script:language=\"ooo:script\" "
                        "script:event-name=\"dom:load\" xlink:type=\"simple\" "
                        "xlink:href=\"vnd.sun.star.script:Standard.Module1.Evil?language=Basic&amp;"
                        "location=document\"/>"
                        "</office:event-listeners></office:scripts>\n"));
    package.add("Basic/script-lc.xml",
                header +
                    "<!DOCTYPE library:libraries PUBLIC \"-//OpenOffice.org//DTD OfficeDocument "
                    "1.0//EN\" \"libraries.dtd\">\n"
                    "<library:libraries xmlns:library=\"http://openoffice.org/2000/library\" "
                    "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
                    " <library:library library:name=\"Standard\" library:link=\"false\"/>\n"
                    "</library:libraries>\n");
    package.add("Basic/Standard/script-lb.xml",
                header + "<!DOCTYPE library:library PUBLIC \"-//OpenOffice.org//DTD OfficeDocument "
                         "1.0//EN\" \"library.dtd\">\n"
                         "<library:library xmlns:library=\"http://openoffice.org/2000/library\" "
                         "library:name=\"Standard\" library:readonly=\"false\" "
                         "library:passwordprotected=\"false\">\n"
                         " <library:element library:name=\"Module1\"/>\n"
                         "</library:library>\n");
    package.add("Basic/Standard/Module1.xml",
                header +
                    "<!DOCTYPE script:module PUBLIC \"-//OpenOffice.org//DTD OfficeDocument "
                    "1.0//EN\" \"module.dtd\">\n"
                    "<script:module xmlns:script=\"http://openoffice.org/2000/script\" "
                    "script:name=\"Module1\" script:language=\"StarBasic\">Sub Evil\n"
                    "  Dim n As Integer\n"
                    "  n = FreeFile\n"
                    "  Open &quot;" +
                    xmlText(markerFile) +
                    "&quot; For Output As #n\n"
                    "  Print #n, &quot;ran&quot;\n"
                    "  Close #n\n"
                    "End Sub\n"
                    "</script:module>\n");
    return package.write(path);
}

} // namespace TestDocuments
