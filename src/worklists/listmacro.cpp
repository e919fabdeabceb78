/*
 * Words the question and the argument of a macro run and carries the run out. A whole appointment
 * is looked up first and then goes document by document through the same function that serves a
 * single document.
 */
#include "worklists/listmacro.h"

#include "app/fbase.h"
#include "data/query.h"
#include "platform/delimitedtext.h"
#include "platform/messages.h"
#include "records/daylists.h"

#include <vector>

namespace ListMacro {

std::string question(const std::string& macro, const std::string& subject) {
    // HandleActive with 2024-05-17 gives HandleActive("2024-05-17") followed by messages 80 and
    // 81.
    return macro + "(\"" + subject + "\") " + loadStr(80) + " " + loadStr(81);
}

std::string argument(const std::string& text) {
    return quotedStr(text);
}

int runOnAppointment(TFbase1& window, Query& q, const std::string& appId, const std::string& macro,
                     const std::string& argument) {
    if (appId.empty())
        return 0;
    struct Document {
        std::string data;
        std::string stamp;
    };
    // Read first: the macros show boxes, and the list of documents must not
    // change under them.
    std::vector<Document> documents;
    window.conflictRule([&] {
        q.execSQL(DayLists::documentsStatement(q.dialect(), appId));
        while (q.next())
            documents.push_back({q.text("DOC_DATA"), q.text("LAST_UPDATE_UTC")});
        q.closeSQL();
    });
    // After the message the loop has nothing to do and the result is 0.
    if (documents.empty())
        informationBox(loadStr(22));
    for (const Document& document : documents)
        runOnDocument(window, document.data, document.stamp, macro, argument);
    // Counts the documents listed, whatever their macros did.
    return static_cast<int>(documents.size());
}

void runOnDocument(TFbase1& window, const std::string& docData, const std::string& stamp,
                   const std::string& macro, const std::string& argument) {
    TDateTime stored = 0;
    DateTime::tryParseDb(stamp, stored);
    window.macroExecute(TFbase1::docFilePath(docData), macro, argument, stored);
}

} // namespace ListMacro
