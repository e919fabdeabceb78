#pragma once
// Appointment codes: a code gives a name and an hourly charge to an
// appointment colour. The program keeps one cache of all codes keyed by
// colour; the codes editor maintains the table and reloads the cache, the
// archive and the options window read it.

#include <functional>
#include <map>
#include <string>

class Query;

// One code, every field as text exactly as read from the database.
struct Code {
    std::string name;   // CODE_NAME
    std::string color;  // CODE_COLOR in decimal
    std::string charge; // APP_CHARGE
};

// The cache: colour text -> code, ordered byte by byte. One code per colour:
// of two rows with the same colour the first one read stays.
extern std::map<std::string, Code> codes;
// Set by every reload; each consumer clears its own flag when it rebuilds
// its colour list, so every list is rebuilt once after a reload.
extern bool codesChangedForOptions;
extern bool codesChangedForArchive;

// Reloads the cache from the table, names in the database's case-insensitive
// order (so that of two codes with one colour the name sorting first stays).
void readCodes(Query& q);
// The codes of the table by colour, as the cache keeps them, without
// touching the cache.
std::map<std::string, Code> codesByColor(Query& q);
// Adds a code with charge 0 (the cache is reloaded by the caller).
void insertCode(Query& q, const std::string& name, int color);
// Deletes the code of that name (the cache is reloaded by the caller).
void removeCode(Query& q, const std::string& name);

// The code of the colour, else the default code: name "", the colour of the
// "default 'new' code" setting, charge "0".
Code codeByColor(const std::string& color);
// The first code in colour order whose name is exactly name, else the
// default code.
Code codeByName(const std::string& name);
// Calls handler once per cached code, in ascending ordinal name order.
void forEachCode(const std::function<void(Code&)>& handler);

// Where the "default 'new' code" colour comes from (the settings own it);
// until one is given the default colour is 0.
void setNewCodeColorSource(std::function<int()> source);
