#pragma once
// A planner cell: one planned entry, or one selected empty range, with the
// appointment and client data shown for it. Every RowCell on the planner grid
// points to one; the selection store keeps copies.

#include "records/tracks.h"

#include <string>

// The appointment's and the client's columns shown for an entry.
struct Data {
    std::string INFOTEXT;
    int COLOR = 0; // 0x00BBGGRR; kept when the column is empty
    std::string PERSONAL_ID;
    std::string LASTNAME;
    std::string ADDRESS;
    std::string CITY;
    std::string TELEPHONE;
    std::string TELEPHONE2;
    std::string POSTCODE;
};

struct Cell {
    bool Selected = false; // the cell is in the selection store
    bool Changed = false;  // red: differs from the database, or its row is held elsewhere
    bool Found = false;    // stands for an existing entry row; false for an empty range
    Entry entry;
    Data data;

    // The grid level of the cell: 0 plain, 1 selected, 2 selected and red.
    int level() const { return Selected ? (Changed ? 2 : 1) : 0; }

    // The selection key: employee, start minute, end minute.
    unsigned hashValue() const;
    bool sameKey(const Cell& other) const;
    // Whether this freshly read cell differs from the copy stored earlier.
    bool changedAgainst(const Cell& stored) const;
    // An entry of an appointment (not a block, not an empty range).
    bool isAppointment() const { return Found && !entry.APP_ID.empty(); }
    // A block: an entry without an appointment.
    bool isBlock() const { return Found && entry.APP_ID.empty(); }
};

// Whole minutes of a date-time: value x 1440 rounded to the nearest integer,
// halves to even. All time comparisons of the planner use these.
long long toMinutes(double dateTime);

// The text shown in a cell: empty unless the cell is an appointment's entry;
// else the non-empty parts each followed by " / " (CITY, LASTNAME, ADDRESS
// with cityFirst, else LASTNAME, ADDRESS, CITY), then INFOTEXT.
std::string infoText(const Cell& cell, bool cityFirst);
