#pragma once
// The macro run of the work lists over appointments and documents: the
// question that asks for it, the quoting of its one text, and the run of a
// macro on the documents of one appointment or on one document, in the
// word processor through the window's macro service.
//
//   if (!yesNoBox(ListMacro::question("HandleActive", "2024-05-17"))) return;
//   ListMacro::runOnAppointment(window, query, appId, "HandleActive",
//                               ListMacro::argument("2024-05-17"));

#include <string>

class Query;
class TFbase1;

namespace ListMacro {

// macro("subject") will be executed. Continue?
std::string question(const std::string& macro, const std::string& subject);

// text quoted as one argument of the macro ('2024-05-17 09:30:00'), inner
// quotes doubled, so that blanks and commas stay inside it.
std::string argument(const std::string& text);

// Runs macro with the argument on every document linked to the appointment,
// each checked against its stored stamp. The look-up follows the conflict
// rule (84 / 85 when another workstation holds the documents). An
// appointment without a document is told with message 22. Returns the
// number of documents found; an empty id does nothing.
int runOnAppointment(TFbase1& window, Query& q, const std::string& appId, const std::string& macro,
                     const std::string& argument);

// Runs macro with the argument on one document: its path below the
// documents folder (DOC_DATA) and its stamp (LAST_UPDATE_UTC) as listed.
void runOnDocument(TFbase1& window, const std::string& docData, const std::string& stamp,
                   const std::string& macro, const std::string& argument);

} // namespace ListMacro
