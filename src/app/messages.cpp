/*
 * Answers each message lookup with an empty string, whatever the id.
 */
#include "app/messages.h"

std::string loadStr(int) { return {}; }
