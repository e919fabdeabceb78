#pragma once
// Writes the documents of the work lists for tests and benchmarks: persons,
// appointments with their entries, and document rows with the workflow
// columns set as a test needs them, all through the record layer and plain
// updates on the caller's Query.
//
//   PendingDocuments docs(q);
//   const std::string anna = docs.person("anna", "Main Street 1");
//   const std::string app = docs.appointment(anna, false, "2024-05-17 10:00:00");
//   docs.document(anna, "letter0.odt", "PENDING_REVIEW=1,SIGNED=1", app);
//   db.commit();

#include "data/dialect.h"
#include "data/query.h"
#include "records/clients.h"
#include "records/tracks.h"

#include <string>

class PendingDocuments {
public:
    explicit PendingDocuments(Query& q) : q_(q) {}

    std::string person(const std::string& lastName, const std::string& address = {}) {
        Person p;
        p.LASTNAME = lastName;
        p.ADDRESS = address;
        insertPerson(q_, p);
        return p.PERSONAL_ID;
    }

    // An appointment of client; with until ("yyyy-mm-dd hh:mm:ss") one entry
    // on the client's own row that ends then.
    std::string appointment(const std::string& client, bool cancelled = false,
                            const std::string& until = {}) {
        std::string id;
        insertApp(q_, false, 0x80FF00, id, "test", "checkup", client, client, "10");
        if (cancelled)
            q_.execSQL("update apps set CANCELLED=1 where APP_ID=" + id);
        if (!until.empty()) {
            TDateTime end = 0;
            DateTime::tryParseDb(until, end);
            Entry entry;
            entry.EMPLOYEE_ID = client;
            entry.DATE_FROM = end - 1.0 / 24;
            entry.DATE_UNTIL = end;
            entry.DATE_DIFF = 1.0 / 24;
            entry.APP_ID = id;
            insertEntry(q_, entry);
        }
        return id;
    }

    // A document of the person, its file at <year-month>\<person>\<name>,
    // created at the given second of 2024-01-01 so that lists keep one
    // order; set holds further assignments ("PENDING_REVIEW=1,SIGNED=1").
    std::string document(const std::string& personId, const std::string& name,
                         const std::string& set = {}, const std::string& appId = {},
                         int createdSecond = -1) {
        const std::string docId = makeDocId(personId, name);
        insertDoc(q_, docId, 100, personId + "\\" + name, "test", name);
        const Dialect& d = q_.dialect();
        std::string assignments = set;
        if (!appId.empty())
            assignments += std::string(assignments.empty() ? "" : ",") + "APP_ID=" + appId;
        const int second = createdSecond >= 0 ? createdSecond : ++created_;
        assignments += std::string(assignments.empty() ? "" : ",") + "CREATED_DATE=" +
                       d.dateTime(DateTime::encodeDate(2024, 1, 1) + second / 86400.0);
        q_.execSQL("update docs set " + assignments + " where PERSONAL_ID=" + personId +
                   " and DOC_NAME=" + d.quote(name));
        return docId;
    }

    // One column of the document ("" for NULL).
    std::string field(const std::string& docId, const std::string& column) {
        return getDocField(q_, docId, column);
    }

private:
    Query& q_;
    int created_ = 0;
};
