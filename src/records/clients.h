#pragma once
// Persons: the clients and the employees of the practice alike (table
// personal). Every operation takes the caller's Query and identifies persons
// by their id as decimal text.

#include <string>

class Query;

struct Person {
    std::string PERSONAL_ID;
    bool isEmployee = false; // an employee of the schedule being read; no column
    std::string LASTNAME;
    std::string ADDRESS;
    std::string CITY;
    std::string TELEPHONE;
    std::string TELEPHONE2;
    std::string POSTCODE;
    bool HIDDEN = false;
    std::string CREATED_BY;
    std::string MEMOTEXT;
    double plannedTotal = 0; // days of planned entries on the planner's grid; no column
    int plannedEntries = 0;  // the number of entries behind plannedTotal; no column
};

// "LASTNAME (TELEPHONE/TELEPHONE2)"; "" for an empty id without a statement.
// UserException 19 when the person does not exist (anymore).
std::string getPersonText(Query& q, const std::string& id);

// One column of the person as text. ProgException "Invalid id, cannot get "
// + column for an empty id; UserException 19 when the person is gone.
std::string getPersonField(Query& q, const std::string& id, const std::string& column);

// Inserts the person (FIRSTNAME, PREFIX, INITIALS empty, BIRTHDATE the zero
// date, CREATED_DATE now) and sets its PERSONAL_ID.
void insertPerson(Query& q, Person& person);

// Deletes the personal row only; a missing person is no error.
void removePerson(Query& q, const std::string& id);
