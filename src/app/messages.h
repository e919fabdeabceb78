#pragma once
// The program's string table: messages 1-86.

#include <string>

// The text of message id; "" for an id outside the table.
std::string loadStr(int id);
