#pragma once
// The program's exception classes and its central failure handler.

#include <exception>
#include <string>
#include <vector>

class QObject;

// The toolkit's base exception: a message text. Controls raise it directly for
// misuse ("RowGrid::ClearRow, row index out of bounds").
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    const std::string& message() const noexcept { return Message; }
    // The class name written to the log.
    virtual const char* className() const noexcept { return "Exception"; }

protected:
    std::string Message;
};

// A message for the user: a string-table id (1-86) or a ready text.
class UserException : public Exception {
public:
    explicit UserException(int messageId);
    explicit UserException(std::string text) : Exception(std::move(text)) {}
    explicit UserException(const char* text) : Exception(text) {}
    const char* className() const noexcept override { return "UserException"; }
    int messageId() const noexcept { return Id; }

private:
    int Id = 0;
};

// A broken internal expectation: "file:line) description".
class ProgException : public Exception {
public:
    explicit ProgException(std::string text) : Exception(std::move(text)) {}
    const char* className() const noexcept override { return "ProgException"; }
};

// Builds the conventional ProgException text at the place of the throw.
#define PROG_EXCEPTION(description)                                                                \
    ProgException(std::string(__FILE__) + ":" + std::to_string(__LINE__) + ") " + (description))

// One ODBC diagnostic record.
struct database_error {
    char sqlState[6] = {};
    char message[512] = {};
    int nativeError = 0;
};

// A driver failure with its diagnostic text and records.
class DBException : public Exception {
public:
    explicit DBException(std::string text) : Exception(std::move(text)) {}
    DBException(std::string text, std::vector<database_error> records)
        : Exception(std::move(text)), errors(std::move(records)) {}
    const char* className() const noexcept override { return "DBException"; }

    std::vector<database_error> errors;
};

// A failure of the word-processor automation.
class OleException : public Exception {
public:
    explicit OleException(std::string text) : Exception(std::move(text)) {}
    const char* className() const noexcept override { return "EOleException"; }
};
