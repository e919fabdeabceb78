/*
 * Turns a string-table id into a UserException, loading its text at construction.
 */
#include "app/exceptions.h"

#include "app/messages.h"

UserException::UserException(int messageId) : Exception(loadStr(messageId)), Id(messageId) {}
